#pragma once
// A version store that remembers which files it was asked to keep, and what
// they held at that moment, and lists the versions a test gives it.
#include <fstream>
#include <map>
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
    ++generations[file];
    return {};
  }
  std::vector<FileVersion> versions(const std::filesystem::path& file) override {
    auto it = listed.find(file);
    return it == listed.end() ? std::vector<FileVersion>{} : it->second;
  }
  Result<void> removeOtherVersions(const std::filesystem::path& file) override {
    listed.erase(file);
    ++generations[file];
    return {};
  }
  std::uint64_t generation(const std::filesystem::path& file) const override {
    auto it = generations.find(file);
    return it == generations.end() ? 0 : it->second;
  }
  // Sets what versions() answers for `file`, as a new generation.
  void list(const std::filesystem::path& file, std::vector<FileVersion> versions) {
    listed[file] = std::move(versions);
    ++generations[file];
  }

  // Each call: the file and its content then.
  std::vector<std::pair<std::filesystem::path, std::string>> added;
  std::optional<Error> failure;
  std::map<std::filesystem::path, std::vector<FileVersion>> listed;
  std::map<std::filesystem::path, std::uint64_t> generations;
};

}  // namespace zorla
