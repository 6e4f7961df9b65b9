#pragma once
// Earlier states of saved projects, kept by the application apart from the
// project's folder so that a person can go back to them.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "projectmodel/Result.h"

namespace zorla {

// One kept state of a file: where its bytes are, and when the file held them
// (absent when that cannot be told).
struct FileVersion {
  std::filesystem::path file;
  std::optional<std::chrono::system_clock::time_point> modified;

  bool operator==(const FileVersion&) const = default;
};

class VersionStore {
 public:
  virtual ~VersionStore() = default;
  // Keeps the content `file` holds now as one of its versions.
  virtual Result<void> addVersion(const std::filesystem::path& file) = 0;
  // The kept versions of `file` (never the file itself), in the store's own
  // order; empty when there are none or they cannot be listed.
  virtual std::vector<FileVersion> versions(const std::filesystem::path& file) = 0;
  // Forgets every kept version of `file`.
  virtual Result<void> removeOtherVersions(const std::filesystem::path& file) = 0;
  // Changes whenever a version of `file` is added or removed here, so a list
  // shown of them can tell that it is out of date.
  virtual std::uint64_t generation(const std::filesystem::path& file) const = 0;
};

}  // namespace zorla
