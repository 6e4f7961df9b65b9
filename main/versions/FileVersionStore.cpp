/*
 * Stores dated copies of project files, one private folder per file path below root_. addVersion
 * writes a copy unless the newest one is identical, then removes what thin marks; versions lists
 * the copies and removeOtherVersions clears them. A copy's name holds the time it was recorded,
 * while its modification time holds that of the saved file. entries returns copies oldest first,
 * and both the duplicate check and thin depend on that order.
 */
#include "main/versions/FileVersionStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

#include "projectmodel/AtomicFile.h"
#include "projectmodel/ProjectFileSafety.h"
#include "projectmodel/Uuid.h"

namespace zorla {

namespace {

using std::chrono::system_clock;

// The fixed width makes text order equal time order. A whole name has 20 + 1 + 8 + 4 = 33
// characters.
constexpr std::size_t kStampDigits = 20;
constexpr std::size_t kRandomChars = 8;
constexpr std::string_view kSuffix = ".ixa";

// Makes `folder` (and missing parents) with mode 0700. An existing entry must
// be a real folder: a symbolic link here could send copies anywhere.
Result<void> makePrivateFolder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) == 0) return {};
  int err = errno;
  // Only a missing parent leads to recursion, and the comparison with the parent stops it at the
  // root, which is its own parent.
  if (err == ENOENT && folder.has_parent_path() && folder.parent_path() != folder) {
    if (auto parent = makePrivateFolder(folder.parent_path()); !parent) return parent;
    if (::mkdir(folder.c_str(), 0700) == 0) return {};
    err = errno;
  }
  // Something already exists under this name; lstat examines the entry itself, so a link fails the
  // folder test.
  if (err != EEXIST) return Error::posix(err);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return Error::posix(errno);
  if (!S_ISDIR(st.st_mode)) return Error::posix(ENOTDIR);
  return {};
}

// A time 1.5 seconds after the epoch gives the stamp 00000000001500000000. The random part keeps
// apart two copies recorded at the same instant.
std::string nameFor(system_clock::time_point recorded) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(recorded.time_since_epoch());
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%020lld", static_cast<long long>(ns.count()));
  return std::string(stamp) + "-" + Uuid::random().substr(0, kRandomChars) + std::string(kSuffix);
}

// When a copy named by nameFor was recorded; nothing for any other name.
std::optional<system_clock::time_point> recordedAt(std::string_view name) {
  if (name.size() != kStampDigits + 1 + kRandomChars + kSuffix.size()) return std::nullopt;
  if (name[kStampDigits] != '-' || !name.ends_with(kSuffix)) return std::nullopt;
  long long ns = 0;
  for (std::size_t i = 0; i < kStampDigits; ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    // Checked before multiplying, since signed overflow is undefined. Twenty nines are turned down
    // at the nineteenth digit.
    if (ns > (std::numeric_limits<long long>::max() - 9) / 10) return std::nullopt;
    ns = ns * 10 + (name[i] - '0');
  }
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(std::chrono::nanoseconds(ns)));
}

// The folder itself, never through a symbolic link; -1 with errno set.
int openFolder(const std::filesystem::path& folder) {
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

// An XDG_DATA_HOME that is unset, empty or relative is ignored in favour of .local/share under
// HOME, or under / when HOME is unset or empty.
std::filesystem::path FileVersionStore::standardLocation() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::filesystem::path base;
  if (data && data[0] == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home && home[0] ? home : "/") / ".local" / "share";
  }
  return base / "zorla" / ".DocumentRevisions-V100";
}

// The path text is fingerprinted, not the contents, so later saves to the same path reach the same
// folder.
std::filesystem::path FileVersionStore::folderFor(const std::filesystem::path& file) const {
  return root_ / ProjectFileSafety::fingerprint(file.string());
}

std::uint64_t FileVersionStore::generation(const std::filesystem::path& file) const {
  auto it = generations_.find(file);
  return it == generations_.end() ? 0 : it->second;
}

// A folder that cannot be opened gives an empty list, so a file without versions is no error.
std::vector<FileVersionStore::Entry> FileVersionStore::entries(const std::filesystem::path& folder) {
  std::vector<Entry> found;
  int fd = openFolder(folder);
  if (fd < 0) return found;
  // From here the stream owns fd, and closedir closes it; only when fdopendir fails must it be
  // closed directly.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return found;
  }
  std::size_t seen = 0;
  while (const dirent* e = ::readdir(dir)) {
    // Every entry read counts towards the limit, including those skipped below.
    if (++seen > kMaxListed) break;
    auto recorded = recordedAt(e->d_name);
    if (!recorded) continue;
    if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN) continue;
    Entry entry{e->d_name, Kept{*recorded, 0}, std::nullopt};
    struct stat st {};
    // Some file systems report no type, so this settles it. If the call fails, an entry known to
    // be regular stays listed with zero bytes and no date.
    if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!S_ISREG(st.st_mode)) continue;
      entry.kept.bytes = static_cast<std::uintmax_t>(st.st_size);
      entry.modified = system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    } else if (e->d_type == DT_UNKNOWN) {
      continue;
    }
    found.push_back(std::move(entry));
  }
  ::closedir(dir);
  // Names begin with the recording time, so name order is recording order.
  std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return found;
}

std::vector<FileVersion> FileVersionStore::versions(const std::filesystem::path& file) {
  std::vector<FileVersion> listed;
  auto folder = folderFor(file);
  for (auto& e : entries(folder)) listed.push_back(FileVersion{folder / e.name, e.modified});
  return listed;
}

// Expects copies oldest first and returns one flag per copy at the same index. The first pass
// thins by age, the second by total size.
std::vector<bool> FileVersionStore::thin(const std::vector<Kept>& copies, system_clock::time_point now) {
  std::vector<bool> removed(copies.size(), false);
  constexpr auto day = std::chrono::hours(24);
  constexpr auto week = std::chrono::hours(24 * 7);
  std::set<std::pair<int, long long>> buckets;
  for (std::size_t i = copies.size(); i-- > 0;) {
    auto age = now - copies[i].recorded;
    if (age < kKeepAll) continue;
    // Newest first, so the first copy seen in a day or week is its newest.
    auto bucket = age < kDaily ? std::pair<int, long long>(0, age / day) : std::pair<int, long long>(1, age / week);
    if (!buckets.insert(bucket).second) removed[i] = true;
  }
  std::uintmax_t total = 0;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    if (!removed[i]) total += copies[i].bytes;
  }
  // The oldest go first, until the total fits. Sizes 4, 3 and 5 under a limit of 8 add up to 12;
  // dropping the 4 leaves 8, which is allowed.
  for (std::size_t i = 0; i < copies.size() && total > kMaxBytes; ++i) {
    if (removed[i]) continue;
    removed[i] = true;
    total -= copies[i].bytes;
  }
  return removed;
}

Result<void> FileVersionStore::addVersion(const std::filesystem::path& file) {
  auto bytes = ProjectFileSafety::readBounded(file);
  if (!bytes) return bytes.error();
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return Error::posix(errno);

  auto folder = folderFor(file);
  if (auto made = makePrivateFolder(folder); !made) return made;

  // A copy of what the newest version already holds would list the same
  // state twice.
  auto kept = entries(folder);
  // The size comparison spares reading the newest copy when it must differ. If that copy cannot be
  // read, a new one is written.
  if (!kept.empty() && kept.back().kept.bytes == bytes->size()) {
    auto newest = ProjectFileSafety::readBounded(folder / kept.back().name);
    if (newest && *newest == *bytes) return {};
  }

  auto target = folder / nameFor(now_());
  if (auto written = AtomicFile::write(*bytes, target, AtomicFile::Options{0600}); !written) return written;
  // Called as soon as the copy exists, because setting its time below can still return an error.
  changed(file);

  // The access time is left alone; the modification time is taken from the saved file, since
  // entries reports it as the version's date.
  const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
  if (::utimensat(AT_FDCWD, target.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return Error::posix(errno);

  // Listed again so the new copy counts in the thinning; `removed` and `kept` share their indexes.
  kept = entries(folder);
  std::vector<Kept> copies;
  for (const auto& e : kept) copies.push_back(e.kept);
  auto removed = thin(copies, now_());
  int fd = openFolder(folder);
  // The version is already stored, so a failure to thin is not reported as a failure to add.
  if (fd < 0) return {};
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (removed[i]) (void)::unlinkat(fd, kept[i].name.c_str(), 0);
  }
  ::close(fd);
  return {};
}

Result<void> FileVersionStore::removeOtherVersions(const std::filesystem::path& file) {
  auto folder = folderFor(file);
  int fd = openFolder(folder);
  // A folder that was never made means there is nothing to remove, which counts as success.
  if (fd < 0) return errno == ENOENT ? Result<void>() : Result<void>(Error::posix(errno));
  std::vector<std::string> names;
  // closedir closes the descriptor it was given, so the stream gets a duplicate and fd stays open
  // for the removals. Names are collected first so that nothing is deleted while the folder is
  // being read.
  if (DIR* dir = ::fdopendir(::dup(fd))) {
    while (const dirent* e = ::readdir(dir)) {
      std::string_view name = e->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
  }
  int failure = 0;
  // One failure does not stop the rest; the last error is the one returned.
  for (const auto& name : names) {
    // A link goes, never what it points at; a folder nobody made here stays.
    if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != EISDIR && errno != ENOENT) failure = errno;
  }
  ::close(fd);
  // Called even after a failure, since some copies may already be gone.
  changed(file);
  // After a failure the folder stays. Otherwise rmdir removes it if it is empty, and a remaining
  // subfolder simply keeps it in place.
  if (failure) return Error::posix(failure);
  (void)::rmdir(folder.c_str());
  return {};
}

}  // namespace zorla
