#pragma once
// ProcessRunner over GSubprocess: the child's standard input, output and
// error are pipes served together on the main context. Each output is kept
// up to kMaxOutput bytes; the rest is read and dropped.
#include <cstddef>

#include "main/ports/MainQueue.h"
#include "main/ports/ProcessRunner.h"

namespace zorla {

class GioProcessRunner final : public ProcessRunner {
 public:
  static constexpr std::size_t kMaxOutput = 16 * 1024 * 1024;
  // Ignores SIGPIPE for the process: a child that exits before it has read
  // its input must make our write fail with EPIPE, not end the application.
  explicit GioProcessRunner(MainQueue& queue);

  Result<void> run(std::vector<std::string> argv, std::filesystem::path folder, std::string input,
                   std::function<void(ProcessResult)> done) override;

 private:
  MainQueue& queue_;
};

}  // namespace zorla
