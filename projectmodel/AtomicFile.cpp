#include "projectmodel/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "projectmodel/Uuid.h"

namespace zorla::AtomicFile {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the result: some file systems report write errors
  // only at close.
  int close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

Result<void> writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::posix(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::optional<mode_t> umaskFromProc() {
  std::FILE* f = std::fopen("/proc/self/status", "re");
  if (!f) return std::nullopt;
  char line[256];
  std::optional<mode_t> result;
  // Bounded: the status file is small and each line is read into a fixed buffer.
  for (int i = 0; i < 128 && std::fgets(line, sizeof line, f); ++i) {
    unsigned int mask = 0;
    if (std::sscanf(line, "Umask: %o", &mask) == 1) {
      result = static_cast<mode_t>(mask & 0777);
      break;
    }
  }
  std::fclose(f);
  return result;
}

}  // namespace

mode_t currentUmask() {
  if (auto mask = umaskFromProc()) return *mask;
  // Older kernels: umask can only be read by setting it, which races with
  // other threads creating files, so serialise at least our own callers.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  mode_t old = ::umask(022);
  ::umask(old);
  return old;
}

std::string temporaryName(std::string_view fileName, std::string_view uuid) {
  std::string name = ".";
  name.append(fileName);
  name.push_back('.');
  name.append(uuid);
  name.append(".tmp");
  return name;
}

bool isTemporaryName(std::string_view name, std::string_view fileName) {
  constexpr std::string_view suffix = ".tmp";
  constexpr std::size_t uuidLength = 36;
  if (fileName.empty() || name.size() != 1 + fileName.size() + 1 + uuidLength + suffix.size()) return false;
  if (name[0] != '.' || name.substr(1, fileName.size()) != fileName || name[1 + fileName.size()] != '.') return false;
  if (name.substr(name.size() - suffix.size()) != suffix) return false;
  const std::string_view uuid = name.substr(fileName.size() + 2, uuidLength);
  for (char c : uuid) {
    if (c >= 'a' && c <= 'z') return false;
  }
  return Uuid::isValid(uuid);
}

void removeLeftovers(const std::filesystem::path& to) {
  const std::string fileName = to.filename().native();
  if (fileName.empty() || fileName == "." || fileName == "..") return;
  std::filesystem::path folder = to.parent_path();
  if (folder.empty()) folder = ".";
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  // fdopendir takes the descriptor over; closedir closes it.
  DIR* dir = ::fdopendir(dirFd);
  if (!dir) {
    ::close(dirFd);
    return;
  }
  const uid_t self = ::geteuid();
  while (const dirent* entry = ::readdir(dir)) {
    if (!isTemporaryName(entry->d_name, fileName)) continue;
    struct stat info {};
    if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != self) continue;
    ::unlinkat(dirFd, entry->d_name, 0);
  }
  ::closedir(dir);
}

Result<void> write(std::string_view bytes, const std::filesystem::path& to, const Options& options) {
  const std::filesystem::path fileName = to.filename();
  if (fileName.empty() || fileName == "." || fileName == "..") return Error::posix(EISDIR);
  std::filesystem::path folder = to.parent_path();
  if (folder.empty()) folder = ".";

  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return Error::posix(errno);

  std::string tempName;
  int fd = -1;
  // A clash with an existing name is all but impossible with a random UUID;
  // a few attempts cover it without looping forever on a hostile folder.
  for (int attempt = 0; attempt < 4 && fd < 0; ++attempt) {
    tempName = temporaryName(fileName.native(), Uuid::random());
    fd = ::openat(dir.get(), tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return Error::posix(errno);
  }
  if (fd < 0) return Error::posix(EEXIST);
  Descriptor temp(fd);

  auto fail = [&](int err) -> Result<void> {
    ::unlinkat(dir.get(), tempName.c_str(), 0);
    return Error::posix(err);
  };

  if (auto written = writeAll(temp.get(), bytes); !written) {
    ::unlinkat(dir.get(), tempName.c_str(), 0);
    return written.error();
  }

  mode_t mode = 0;
  if (options.mode) {
    mode = *options.mode & 07777;
  } else {
    struct stat existing {};
    if (::fstatat(dir.get(), fileName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode)) {
      mode = existing.st_mode & 07777;
    } else {
      mode = 0666 & ~currentUmask();
    }
  }
  if (mode != 0600 && ::fchmod(temp.get(), mode) != 0) return fail(errno);
  if (options.durable && ::fsync(temp.get()) != 0) return fail(errno);
  if (temp.close() != 0) return fail(errno);

  if (::renameat(dir.get(), tempName.c_str(), dir.get(), fileName.c_str()) != 0) return fail(errno);
  // Some file systems cannot sync a folder and say so with EINVAL; the rename
  // itself has happened, so only a real I/O failure is reported.
  if (options.durable && ::fsync(dir.get()) != 0 && errno != EINVAL) return Error::posix(errno);
  return {};
}

}  // namespace zorla::AtomicFile
