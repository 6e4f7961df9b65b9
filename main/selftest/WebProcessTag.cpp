#include "main/selftest/WebProcessTag.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>

#include "main/delivery/ProcessStat.h"
#include "projectmodel/BoundedFile.h"

namespace zorla::WebProcessTag {

namespace {

// /proc/PID/stat is one line of a few hundred bytes; comm at most 16.
constexpr std::size_t kMaxProcFile = 4096;
// No real process tree is this deep; a longer walk means the tree changed
// under us, and the answer is no.
constexpr int kMaxDepth = 64;

std::optional<std::string> readProcFile(const std::filesystem::path& file) {
  BoundedFile::Limit limit{kMaxProcFile, Error::posix(EINVAL), Error::posix(EFBIG)};
  auto bytes = BoundedFile::read(file, limit);
  if (!bytes) return std::nullopt;
  return std::move(bytes.value());
}

std::optional<pid_t> parsePid(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  pid_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

std::optional<pid_t> parentOf(const std::filesystem::path& procRoot, pid_t pid) {
  auto stat = readProcFile(procRoot / std::to_string(pid) / "stat");
  if (!stat) return std::nullopt;
  return parentFromStat(*stat);
}

bool descendsFrom(const std::filesystem::path& procRoot, pid_t pid, pid_t ancestor) {
  pid_t at = pid;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    auto parent = parentOf(procRoot, at);
    if (!parent) return false;
    if (*parent == ancestor) return true;
    if (*parent <= 1 || *parent == at) return false;
    at = *parent;
  }
  return false;
}

// A descriptor for one process: a signal sent through it reaches that process
// or, once it has gone, nobody, even when its number has passed to another.
class PidFd {
 public:
  explicit PidFd(pid_t pid) : fd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
  ~PidFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  PidFd(const PidFd&) = delete;
  PidFd& operator=(const PidFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<pid_t> parentFromStat(std::string_view stat) {
  // "PID (NAME) STATE PPID ..."
  auto parent = ProcessStat::field(stat, 4);
  if (!parent) return std::nullopt;
  // The kernel's own idle and init tasks report parent 0.
  if (*parent == "0") return 0;
  return parsePid(*parent);
}

std::string nameFromComm(std::string_view comm) {
  auto newline = comm.find('\n');
  if (newline != std::string_view::npos) comm = comm.substr(0, newline);
  return std::string(comm);
}

bool matches(const std::filesystem::path& procRoot, pid_t pid, pid_t ancestor, std::string_view tag) {
  if (pid <= 0 || pid == ancestor) return false;
  auto comm = readProcFile(procRoot / std::to_string(pid) / "comm");
  if (!comm || nameFromComm(*comm) != tag) return false;
  return descendsFrom(procRoot, pid, ancestor);
}

std::vector<pid_t> find(const std::filesystem::path& procRoot, pid_t ancestor, std::string_view tag) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
    auto pid = parsePid(it->path().filename().native());
    // Processes come and go while we look; one that vanished simply does not match.
    if (pid && matches(procRoot, *pid, ancestor, tag)) found.push_back(*pid);
  }
  return found;
}

Result<pid_t> findOne(const std::filesystem::path& procRoot, pid_t ancestor, std::uint64_t pageId) {
  auto tag = name(pageId);
  if (!tag) return Error::own("The page's web process cannot be named.", 1);
  auto found = find(procRoot, ancestor, *tag);
  if (found.empty()) return Error::own("No web process of this application renders the page.", 2);
  if (found.size() > 1) return Error::own("Several web processes claim the page.", 3);
  return found.front();
}

std::optional<pid_t> findGpuProcess(const std::filesystem::path& procRoot, pid_t ancestor, bool webglInGpuProcess) {
  if (!webglInGpuProcess) return std::nullopt;
  auto found = find(procRoot, ancestor, kGpuProcessName);
  if (found.size() != 1) return std::nullopt;
  return found.front();
}

Result<void> signalIfMatches(const std::filesystem::path& procRoot, pid_t pid, pid_t ancestor, std::string_view tag,
                             int signal) {
  if (pid <= 0) return Error::posix(ESRCH);
  PidFd process(pid);
  if (process.get() < 0) return Error::posix(errno);
  // The check reads /proc by number. The signal below succeeds only while the
  // held process still exists, so it existed all through the check and the
  // number was its own; had it gone and the number been reused meanwhile,
  // the signal fails instead of reaching the newcomer.
  if (!matches(procRoot, pid, ancestor, tag)) return Error::own("The process no longer renders this page.", 4);
  if (::syscall(SYS_pidfd_send_signal, process.get(), signal, nullptr, 0) != 0) return Error::posix(errno);
  return {};
}

}  // namespace zorla::WebProcessTag
