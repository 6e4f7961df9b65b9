/*
 * Creates files through POSIX calls, reporting errno as the error, and picks the temporary folder,
 * where an empty TMPDIR counts as unset.
 */
#include "main/selftest/SmokeFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zorla::SmokeFiles {

Result<void> writeNew(const std::filesystem::path& file, std::string_view bytes) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Error::posix(errno);
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // errno is saved before close can overwrite it; a write of zero bytes becomes EIO instead of
      // looping forever.
      int err = n < 0 ? errno : EIO;
      ::close(fd);
      return Error::posix(err);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // Some file systems report a failed write only on close.
  if (::close(fd) != 0) return Error::posix(errno);
  return {};
}

std::filesystem::path temporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? std::filesystem::path(tmp) : std::filesystem::temp_directory_path();
}

}  // namespace zorla::SmokeFiles
