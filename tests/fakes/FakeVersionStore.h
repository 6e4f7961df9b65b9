#pragma once
// A version store that remembers which files it was asked to keep, and what
// they held at that moment.
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "main/ports/VersionStore.h"

namespace zorla {

class FakeVersionStore final : public VersionStore {
 public:
  Result<void> addVersion(const std::filesystem::path& file) override {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    added.emplace_back(file, content.str());
    if (failure) return *failure;
    return {};
  }
  // Each call: the file and its content then.
  std::vector<std::pair<std::filesystem::path, std::string>> added;
  std::optional<Error> failure;
};

}  // namespace zorla
