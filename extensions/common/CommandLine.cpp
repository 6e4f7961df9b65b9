/*
 * Turns errors into one-line messages and exit statuses for command-line programs, and checks
 * output paths before they are written. The message builders all word an error through describe(),
 * so its phrasing is the same wherever it appears. The two path checks look at the file system and
 * change nothing there.
 */
#include "extensions/common/CommandLine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "projectmodel/ErrorWords.h"
#include "projectmodel/ProjectFileSafety.h"

namespace zorla::extensions {

Result<std::filesystem::path> besideProgram(std::string_view relative) {
  std::error_code ec;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Error::posix(ec.value());
  // The path is tidied as text, without touching the disk: a program in /opt/app/bin and
  // "../lib/x" give /opt/app/lib/x, whether or not that exists.
  return (program.parent_path() / relative).lexically_normal();
}

std::string describe(const Error& error) { return ErrorWords::clause(error); }

std::string inputReason(const Error& error, std::string_view unusable) {
  // System errors, files that are not regular and files over the limit mean the content was never
  // judged; anything else is blamed on the content, in the caller's words.
  const bool unreadable = error.domain == Error::posixDomain || error == ProjectFileSafety::notRegularError() ||
                          error == ProjectFileSafety::overLimitError();
  return (unreadable ? std::string("cannot read the input") : std::string(unusable)) + ": " + describe(error);
}

std::string outputReason(const Error& error) { return "cannot write the output: " + describe(error); }

bool asksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") return false;
    if (arg == "--help") return true;
  }
  return false;
}

int usage(std::string_view synopsis, bool asked) {
  std::string line = "usage: " + std::string(synopsis) + "\n";
  std::fputs(line.c_str(), asked ? stdout : stderr);
  // Help that could not be flushed to standard output counts as a failure, so it returns 2 as
  // well.
  return asked ? (std::fflush(stdout) == 0 ? 0 : 2) : 2;
}

int fail(std::string_view program, const Error& error) {
  std::string line(program);
  line += ": " + describe(error) + "\n";
  std::fputs(line.c_str(), stderr);
  return 2;
}

void report(std::string_view program, std::string_view file, std::string_view reason) {
  std::string line(program);
  line.append(": ").append(file).append(": ").append(reason).append("\n");
  std::fputs(line.c_str(), stderr);
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first {};
  struct stat second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool replaceableOutput(const std::filesystem::path& output, std::string_view magic) {
  struct stat info {};
  // Just a missing entry counts as free; another error, such as a folder that may not be searched,
  // refuses the output.
  if (::lstat(output.c_str(), &info) != 0) return errno == ENOENT;
  if (!S_ISREG(info.st_mode)) return false;
  if (info.st_size == 0) return true;
  // The entry may change after lstat: O_NOFOLLOW refuses a symbolic link put there since, and
  // O_NONBLOCK keeps a FIFO from blocking the open.
  const int fd = ::open(output.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  std::string head(magic.size(), '\0');
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got == magic.size() && head == magic;
}

}  // namespace zorla::extensions
