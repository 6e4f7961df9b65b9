#include "projectmodel/ProjectFileSafety.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "projectmodel/AtomicFile.h"
#include "projectmodel/BoundedFile.h"

namespace zorla::ProjectFileSafety {

namespace {

Result<void> lockedWrite(std::string_view bytes, const std::filesystem::path& to,
                         const std::optional<std::string>& expected, bool checkRevision,
                         const BeforeReplace& beforeReplace, WriteResult& outcome) {
  if (checkRevision) {
    auto now = current(to);
    if (!now) return now.error();
    if (*now != expected) {
      outcome = WriteResult::conflict(std::move(*now));
      return {};
    }
  }
  if (beforeReplace) beforeReplace();
  if (auto replaced = AtomicFile::write(bytes, to); !replaced) return replaced.error();
  outcome = WriteResult::written();
  return {};
}

}  // namespace

Result<std::string> readBounded(const std::filesystem::path& path) {
  return BoundedFile::read(path, {maxBytes, notRegularError(), overLimitError()});
}

std::string fingerprint(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Only an allocation failure inside OpenSSL can make this fail. A revision
  // made of nothing would match every other such revision and let a save
  // overwrite a change it never saw, so there is no revision to give instead.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1 || length != 32) {
    std::abort();
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    text.push_back(kDigits[digest[i] >> 4]);
    text.push_back(kDigits[digest[i] & 0x0F]);
  }
  return text;
}

Result<std::optional<std::string>> current(const std::filesystem::path& path) {
  auto bytes = readBounded(path);
  if (!bytes) {
    if (bytes.error().isPosix(ENOENT)) return std::optional<std::string>();
    return bytes.error();
  }
  return std::optional<std::string>(fingerprint(*bytes));
}

std::filesystem::path lockPath(const std::filesystem::path& project) {
  std::string text = project.native();
  text.append(lockSuffix);
  return text;
}

Result<WriteResult> write(std::string_view bytes, const std::filesystem::path& to,
                          const std::optional<std::string>& expected, bool checkRevision,
                          const BeforeReplace& beforeReplace) {
  const std::filesystem::path lock = lockPath(to);
  // O_EXCL also refuses a symbolic link or directory standing at the lock path.
  const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return lockHeldError();
    return Error::posix(errno);
  }

  struct stat identity {};
  if (::fstat(fd, &identity) != 0) {
    const int err = errno;
    // We created this lock a moment ago; leaving it would block every later
    // save of the project until a person deleted it.
    ::unlink(lock.c_str());
    ::close(fd);
    return Error::posix(err);
  }

  // Tells a person or a tool who holds the lock; its existence is the lock,
  // so a short or failed write changes nothing.
  const std::string content = "{\"pid\":" + std::to_string(::getpid()) + ",\"writer\":\"Zorla\"}";
  [[maybe_unused]] ssize_t ignored = ::write(fd, content.data(), content.size());

  // A writer killed between creating its temporary file and renaming it
  // leaves the file for good; under the lock no live writer of this project
  // can own one, so what matches our naming is such a leftover.
  AtomicFile::removeLeftovers(to);

  WriteResult outcome;
  Result<void> done = lockedWrite(bytes, to, expected, checkRevision, beforeReplace, outcome);

  // Remove the lock only if it is still the file we created.
  struct stat now {};
  if (::lstat(lock.c_str(), &now) == 0 && now.st_dev == identity.st_dev && now.st_ino == identity.st_ino) {
    ::unlink(lock.c_str());
  }
  ::close(fd);

  if (!done) return done.error();
  return outcome;
}

}  // namespace zorla::ProjectFileSafety
