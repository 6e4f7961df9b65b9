#include "extensions/common/CommandLine.h"

#include <cstdio>
#include <string>
#include <system_error>

namespace zorla::extensions {

Result<std::filesystem::path> besideProgram(std::string_view relative) {
  std::error_code ec;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Error::posix(ec.value());
  return (program.parent_path() / relative).lexically_normal();
}

int fail(std::string_view program, const Error& error) {
  std::string line(program);
  line += ": " + error.localizedDescription();
  if (error.domain != Error::posixDomain && !error.detail.empty()) line += " " + error.detail;
  line += "\n";
  std::fputs(line.c_str(), stderr);
  return 2;
}

}  // namespace zorla::extensions
