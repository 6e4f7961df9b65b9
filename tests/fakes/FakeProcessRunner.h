#pragma once
// Records each started process and answers it when the test says so, on the
// main queue as the real runner does.
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main/ports/ProcessRunner.h"
#include "tests/fakes/FakeMainQueue.h"

namespace zorla::testing {

class FakeProcessRunner final : public ProcessRunner {
 public:
  explicit FakeProcessRunner(FakeMainQueue& queue) : queue_(queue) {}

  struct Started {
    std::vector<std::string> argv;
    std::filesystem::path folder;
    std::string input;
    std::function<void(ProcessResult)> done;
  };

  Result<void> run(std::vector<std::string> argv, std::filesystem::path folder, std::string input,
                   std::function<void(ProcessResult)> done) override {
    if (launchFailure) return *launchFailure;
    started.push_back({std::move(argv), std::move(folder), std::move(input), std::move(done)});
    return {};
  }

  // The oldest unanswered process exits with `result`.
  void finish(ProcessResult result) {
    auto done = std::move(started.at(answered++).done);
    queue_.post([done = std::move(done), result = std::move(result)] { done(result); });
  }
  bool waiting() const { return answered < started.size(); }

  std::optional<Error> launchFailure;
  std::vector<Started> started;

 private:
  FakeMainQueue& queue_;
  std::size_t answered = 0;
};

}  // namespace zorla::testing
