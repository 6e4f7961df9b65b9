#pragma once
// Small shared pieces of the extensions' command-line programs.
#include <filesystem>
#include <string_view>

#include "projectmodel/Error.h"
#include "projectmodel/Result.h"

namespace zorla::extensions {

// `relative` resolved against the folder of the running program
// (/proc/self/exe), so the build tree and an installed tree work alike.
Result<std::filesystem::path> besideProgram(std::string_view relative);

// Prints "PROGRAM: DESCRIPTION" (and the error's detail for non-POSIX
// errors, which already carry theirs) on standard error; returns 2.
int fail(std::string_view program, const Error& error);

// Prints "PROGRAM: FILE: REASON" on standard error, one line.
void report(std::string_view program, std::string_view file, std::string_view reason);

// Whether both names reach the same file (same device and inode, symbolic
// links followed). A name that reaches nothing is no one's twin.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace zorla::extensions
