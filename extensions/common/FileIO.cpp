/*
 * Reads small files under a size limit and replaces files so that a reader sees the old content or
 * the new, never a part. Both directions work on raw descriptors held by a small owner that closes
 * them on each way out. A write goes to a randomly named neighbour of the target, is flushed and
 * closed, and takes the target's name as the last change.
 */
#include "extensions/common/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <random>

namespace zorla::extensions {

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
  // Closes now and reports the result (close can report a failed write-back).
  int close() {
    int result = ::close(fd_);
    // Forgetting the number, even after a failed close, keeps the destructor from closing it again
    // when it may already belong to another file.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// For "a.txt" this gives ".a.txt.", 16 hex digits and "~". The suffix needs 19 bytes with its
// terminator, so 24 are enough. Each thread has its own generator, so no lock is needed.
std::string temporaryName(const std::filesystem::path& target) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%016llx~", static_cast<unsigned long long>(random()));
  return "." + target.filename().string() + suffix;
}

Result<void> writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::posix(errno);
    }
    // write may take fewer bytes than offered, so the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

Error tooLargeError() { return Error::own("The file is not a regular file within its size limit.", 1); }

Result<std::string> readSmallFile(const std::filesystem::path& file, std::size_t limit) {
  // O_NONBLOCK keeps a FIFO without a writer from hanging the open; the type check below then
  // rejects it.
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return Error::posix(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return Error::posix(errno);
  if (!S_ISREG(info.st_mode) || static_cast<unsigned long long>(info.st_size) > limit) return tooLargeError();
  std::string bytes;
  std::array<char, 65536> chunk{};
  for (;;) {
    ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::posix(errno);
    }
    if (n == 0) break;
    bytes.append(chunk.data(), static_cast<std::size_t>(n));
    // The size from fstat can be out of date, so the limit is checked again on what was really
    // read.
    if (bytes.size() > limit) return tooLargeError();
  }
  return bytes;
}

Result<void> writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  // The temporary file must share the target's folder, because rename cannot cross file systems. A
  // bare "a.txt" has no parent and uses ".".
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  if (target.filename().empty()) return Error::posix(EISDIR);

  std::filesystem::path temporary;
  int raw = -1;
  // Just a name already taken is worth another try; other errors return at once.
  for (int attempt = 0; attempt < 16 && raw < 0; ++attempt) {
    temporary = folder / temporaryName(target);
    raw = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (raw < 0 && errno != EEXIST) return Error::posix(errno);
  }
  if (raw < 0) return Error::posix(EEXIST);
  Descriptor fd(raw);

  // `err` is passed by value, so errno is saved before unlink can change it.
  auto fail = [&](int err) -> Result<void> {
    ::unlink(temporary.c_str());
    return Error::posix(err);
  };
  if (auto written = writeAll(fd.get(), bytes); !written) {
    ::unlink(temporary.c_str());
    return written.error();
  }
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (fd.close() != 0) return fail(errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);

  // The rename is durable only once the folder itself is on disk.
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The target is already replaced here, so a failed folder flush is not reported as a failed
  // write.
  if (dir.get() >= 0) ::fsync(dir.get());
  return {};
}

}  // namespace zorla::extensions
