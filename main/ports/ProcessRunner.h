#pragma once
// Runs another program as a child process: no shell, the environment
// inherited, a text on its standard input followed by end of file, both of
// its outputs read whole. Used only by the integration self-test to play an
// outside tool that edits projects beside the application.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "projectmodel/Result.h"

namespace zorla {

struct ProcessResult {
  // The exit status; a child ended by a signal counts as 128 plus its number.
  int status = 0;
  std::string output;
  std::string error;
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Starts `argv` (argv[0] looked up as given, never through a shell) in
  // `folder`. A program that cannot be started is the error returned at once
  // and `done` never runs; otherwise `done` runs once on the main queue after
  // the child has exited and both its pipes reached end of file.
  virtual Result<void> run(std::vector<std::string> argv, std::filesystem::path folder, std::string input,
                           std::function<void(ProcessResult)> done) = 0;
};

}  // namespace zorla
