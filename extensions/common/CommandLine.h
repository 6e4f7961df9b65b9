#pragma once
// Small shared pieces of the extensions' command-line programs.
#include <filesystem>
#include <string>
#include <string_view>

#include "projectmodel/Error.h"
#include "projectmodel/Result.h"

namespace zorla::extensions {

// `relative` resolved against the folder of the running program
// (/proc/self/exe), so the build tree and an installed tree work alike.
Result<std::filesystem::path> besideProgram(std::string_view relative);

// Whether the options (the arguments before "--") ask for "--help".
bool asksForHelp(int argc, char** argv);
// Prints "usage: SYNOPSIS": on standard output and returns 0 when it was
// asked for, else on standard error and returns 2 (a usage error).
int usage(std::string_view synopsis, bool asked);

// Prints "PROGRAM: DESCRIPTION" on standard error; returns 2.
int fail(std::string_view program, const Error& error);

// An error in plain words, to follow a colon (ErrorWords::clause).
std::string describe(const Error& error);

// Why an input file failed: "cannot read the input: DESCRIPTION" when reading
// it failed, else "UNUSABLE: DESCRIPTION".
std::string inputReason(const Error& error, std::string_view unusable);
// Why an output file failed: "cannot write the output: DESCRIPTION".
std::string outputReason(const Error& error);

// Prints "PROGRAM: FILE: REASON" on standard error, one line.
void report(std::string_view program, std::string_view file, std::string_view reason);

// Whether both names reach the same file (same device and inode, symbolic
// links followed). A name that reaches nothing is no one's twin.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether an output may be replaced: nothing stands there yet, or a regular
// file that is empty or begins with `magic` (a file of the kind the command
// writes). A project, a symbolic link or any other file named by mistake as
// the output is someone's work and is left alone.
bool replaceableOutput(const std::filesystem::path& output, std::string_view magic);

}  // namespace zorla::extensions
