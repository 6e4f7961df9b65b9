#pragma once
// Earlier states of saved projects, kept by the application apart from the
// project's folder so that a person can go back to them.
#include <filesystem>

#include "projectmodel/Result.h"

namespace zorla {

class VersionStore {
 public:
  virtual ~VersionStore() = default;
  // Keeps the content `file` holds now as one of its versions.
  virtual Result<void> addVersion(const std::filesystem::path& file) = 0;
};

}  // namespace zorla
