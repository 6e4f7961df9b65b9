#pragma once
// Versions of saved projects kept as whole copies in a folder of the
// application's data, one folder per project path:
//   <root>/<SHA-256 of the project's path>/<recorded at>-<random>.ixa
// Each copy is a 0600 file carrying the project's modification time at the
// moment it was kept; the folders are 0700 and never symbolic links.
//
// After each copy the project's versions are thinned so that saving all day
// cannot fill the disk: every copy of the last 24 hours stays, then the
// newest of each day up to 30 days back, then the newest of each week; and
// the copies of one project never take more than 1 GiB (oldest go first).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "main/ports/VersionStore.h"

namespace zorla {

class FileVersionStore final : public VersionStore {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  static constexpr std::chrono::hours kKeepAll{24};
  static constexpr std::chrono::hours kDaily{24 * 30};
  static constexpr std::uintmax_t kMaxBytes = std::uintmax_t{1} << 30;
  // A folder holding more entries than this is not read past it.
  static constexpr std::size_t kMaxListed = 4096;

  explicit FileVersionStore(std::filesystem::path root, Clock now = &std::chrono::system_clock::now)
      : root_(std::move(root)), now_(std::move(now)) {}

  // $XDG_DATA_HOME/zorla/.DocumentRevisions-V100, else under ~/.local/share.
  static std::filesystem::path standardLocation();

  // Reads `file` the bounded way (no symbolic link, no special file, within
  // the project size limit), keeps a copy unless the newest kept version holds
  // the same bytes, then thins the file's versions.
  Result<void> addVersion(const std::filesystem::path& file) override;
  // Oldest kept first. Symbolic links and anything but regular files are
  // skipped, as are files whose names this store did not give.
  std::vector<FileVersion> versions(const std::filesystem::path& file) override;
  Result<void> removeOtherVersions(const std::filesystem::path& file) override;
  std::uint64_t generation(const std::filesystem::path& file) const override;

  // Where the versions of `file` are kept.
  std::filesystem::path folderFor(const std::filesystem::path& file) const;

  // One kept copy as thinning sees it.
  struct Kept {
    std::chrono::system_clock::time_point recorded;
    std::uintmax_t bytes = 0;
  };
  // Which of `copies` (oldest recorded first) thinning removes at `now`.
  static std::vector<bool> thin(const std::vector<Kept>& copies, std::chrono::system_clock::time_point now);

 private:
  struct Entry {
    std::string name;
    Kept kept;
    std::optional<std::chrono::system_clock::time_point> modified;
  };
  // The copies in `folder`, oldest recorded first; none when it cannot be read.
  static std::vector<Entry> entries(const std::filesystem::path& folder);
  void changed(const std::filesystem::path& file) { ++generations_[file]; }

  std::filesystem::path root_;
  Clock now_;
  std::map<std::filesystem::path, std::uint64_t> generations_;
};

}  // namespace zorla
