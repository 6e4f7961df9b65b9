#include "projectmodel/BoundedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace zorla::BoundedFile {

namespace {

constexpr std::size_t kChunk = 65'536;

// Large buffers are filled once from start to end; in 2 MiB pages that costs a
// few hundred page faults instead of one per 4 KiB, which on virtual machines
// took longer than the read itself. The advice only marks our own memory.
void adviseHugePages(std::string& buffer) {
  constexpr std::uintptr_t kHuge = 2 * 1024 * 1024;
  if (buffer.capacity() < 2 * kHuge) return;
  const auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
  const std::uintptr_t first = (start + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (start + buffer.capacity()) & ~(kHuge - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

Result<std::string> read(const std::filesystem::path& path, const Limit& limit) {
  // O_NOFOLLOW: a final symbolic link fails with ELOOP even when its target
  // exists. O_NONBLOCK: opening a FIFO or a device must not wait.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Error::posix(errno);

  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  struct stat info {};
  if (::fstat(fd, &info) != 0) return Error::posix(errno);
  if (!S_ISREG(info.st_mode) || info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > limit.maxBytes) {
    return limit.notRegular;
  }

  std::string buffer;
  // The reported size is only a hint: the file may grow or shrink meanwhile.
  buffer.reserve(static_cast<std::size_t>(info.st_size) + 1);
  adviseHugePages(buffer);
  // At most maxBytes + 2 requested in all: just enough to see the limit passed.
  const std::size_t maxRead = limit.maxBytes + 2;
  // Once the reported size is in, the read that finds the end (or a file
  // that grew) goes to a chunk of its own: growing the buffer for it would
  // copy the whole file to a buffer twice its size.
  std::string spill;
  for (;;) {
    const std::size_t before = buffer.size();
    const std::size_t want = std::min(kChunk, maxRead - before);
    const bool inPlace = buffer.capacity() - before >= want;
    char* into = buffer.data() + before;
    if (inPlace) {
      buffer.resize(before + want);
      into = buffer.data() + before;
    } else {
      spill.resize(want);
      into = spill.data();
    }
    ssize_t n = ::read(fd, into, want);
    if (inPlace) buffer.resize(n > 0 ? before + static_cast<std::size_t>(n) : before);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error::posix(errno);
    if (n == 0) break;
    if (!inPlace) buffer.append(spill.data(), static_cast<std::size_t>(n));
    if (buffer.size() > limit.maxBytes) return limit.overLimit;
  }
  return buffer;
}

}  // namespace zorla::BoundedFile
