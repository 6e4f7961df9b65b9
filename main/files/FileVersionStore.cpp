/*
 * Keeps a copy of a project: it reads the bytes, notes the file's times, makes the folder and
 * writes the bytes there under a fresh name. The folder is derived from the text of the path, so
 * two spellings of one path have separate folders. The modification time is set last, because
 * writing the copy gives it a new one.
 */
#include "main/files/FileVersionStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "projectmodel/AtomicFile.h"
#include "projectmodel/ProjectFileSafety.h"
#include "projectmodel/Uuid.h"

namespace zorla {

namespace {

// Makes `folder` (and missing parents) with mode 0700. An existing entry must
// be a real folder: a symbolic link here could send copies anywhere.
Result<void> makePrivateFolder(const std::filesystem::path& folder) {
  // Parents are made only when this fails with ENOENT, so the climb stops at the first ancestor
  // that exists. With only "/d" there, "/d/a/b" fails, "/d/a" is made and "/d/a/b" is tried again.
  if (::mkdir(folder.c_str(), 0700) == 0) return {};
  int err = errno;
  // The parent tests end the recursion at the root, which is its own parent, and at a bare
  // relative name, which has none.
  if (err == ENOENT && folder.has_parent_path() && folder.parent_path() != folder) {
    if (auto parent = makePrivateFolder(folder.parent_path()); !parent) return parent;
    if (::mkdir(folder.c_str(), 0700) == 0) return {};
    err = errno;
  }
  if (err != EEXIST) return Error::posix(err);
  // EEXIST is also what a file or a link gives; lstat() looks at the entry itself, so a link to a
  // folder ends as ENOTDIR.
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return Error::posix(errno);
  if (!S_ISDIR(st.st_mode)) return Error::posix(ENOTDIR);
  return {};
}

}  // namespace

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

std::filesystem::path FileVersionStore::folderFor(const std::filesystem::path& file) const {
  return root_ / ProjectFileSafety::fingerprint(file.string());
}

Result<void> FileVersionStore::addVersion(const std::filesystem::path& file) {
  auto bytes = ProjectFileSafety::readBounded(file);
  if (!bytes) return bytes.error();
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return Error::posix(errno);

  auto folder = folderFor(file);
  if (auto made = makePrivateFolder(folder); !made) return made;

  // Names sort in the order the copies were kept.
  auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
  char stamp[32];
  // Padded with zeros to 20 digits, because without them "1000" would sort before "999". The
  // random part of the name keeps two copies with the same clock reading apart.
  std::snprintf(stamp, sizeof stamp, "%020lld", static_cast<long long>(now.count()));
  auto target = folder / (std::string(stamp) + "-" + Uuid::random().substr(0, 8) + ".ixa");
  if (auto written = AtomicFile::write(*bytes, target, AtomicFile::Options{0600}); !written) return written;

  // UTIME_OMIT leaves the copy's access time as it is; only the modification time is carried over.
  const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
  if (::utimensat(AT_FDCWD, target.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return Error::posix(errno);
  return {};
}

}  // namespace zorla
