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

}  // namespace zorla::extensions
