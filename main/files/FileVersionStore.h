#pragma once
// Versions of saved projects kept as whole copies in a folder of the
// application's data, one folder per project path:
//   <root>/<SHA-256 of the project's path>/<recorded at>-<random>.ixa
// Each copy is a 0600 file carrying the project's modification time at the
// moment it was kept; the folders are 0700 and never symbolic links.
#include <filesystem>

#include "main/ports/VersionStore.h"

namespace zorla {

class FileVersionStore final : public VersionStore {
 public:
  explicit FileVersionStore(std::filesystem::path root) : root_(std::move(root)) {}

  // $XDG_DATA_HOME/zorla/.DocumentRevisions-V100, else under ~/.local/share.
  static std::filesystem::path standardLocation();

  // Reads `file` the bounded way (no symbolic link, no special file, within
  // the project size limit) and keeps a copy.
  Result<void> addVersion(const std::filesystem::path& file) override;

  // Where the versions of `file` are kept.
  std::filesystem::path folderFor(const std::filesystem::path& file) const;

 private:
  std::filesystem::path root_;
};

}  // namespace zorla
