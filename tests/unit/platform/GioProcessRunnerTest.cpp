// The child-process runner against real children, with the GLib main context
// turned by the test until the answer arrives.
#include "platform/process/GioProcessRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/GtkMainQueue.h"
#include "tests/support/TempFolder.h"

namespace zorla {
namespace {

struct Runner {
  std::optional<ProcessResult> run(std::vector<std::string> argv, std::filesystem::path folder, std::string input) {
    std::optional<ProcessResult> answer;
    auto started = runner.run(std::move(argv), std::move(folder), std::move(input),
                              [&answer](ProcessResult r) { answer = std::move(r); });
    if (!started) {
      launchError = started.error().localizedDescription();
      return std::nullopt;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!answer && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
    return answer;
  }
  GtkMainQueue queue;
  GioProcessRunner runner{queue};
  std::string launchError;
};

TEST(GioProcessRunnerTest, feedsInputAndDrainsBothPipesTogether) {
  testing::TempFolder folder;
  Runner r;
  // A child that writes a megabyte to each pipe before it reads its input
  // stalls unless both pipes are read while it runs.
  const std::string script =
      "head -c 1048576 /dev/zero | tr '\\0' o; head -c 1048576 /dev/zero | tr '\\0' e >&2;"
      "printf '%s|' \"$(pwd)\"; cat; exit 3";
  auto result = r.run({"/bin/sh", "-c", script}, folder.path(), "input text");
  ASSERT_TRUE(result) << r.launchError;
  EXPECT_EQ(result->status, 3);
  EXPECT_EQ(result->output, std::string(1048576, 'o') + folder.path().string() + "|input text");
  EXPECT_EQ(result->error, std::string(1048576, 'e'));
}

TEST(GioProcessRunnerTest, aChildThatIgnoresItsInputOrDiesBySignalStillAnswers) {
  Runner r;
  // A large input to a child that exits without reading it.
  auto ignored = r.run({"/bin/sh", "-c", "exit 0"}, "/", std::string(4 * 1048576, 'x'));
  ASSERT_TRUE(ignored) << r.launchError;
  EXPECT_EQ(ignored->status, 0);
  auto killed = r.run({"/bin/sh", "-c", "kill -9 $$"}, "/", "");
  ASSERT_TRUE(killed);
  EXPECT_EQ(killed->status, 128 + 9);
}

TEST(GioProcessRunnerTest, keepsEachOutputUpToItsBound) {
  Runner r;
  auto result = r.run({"/bin/sh", "-c", "head -c 17825792 /dev/zero; echo done >&2"}, "/", "");
  ASSERT_TRUE(result) << r.launchError;
  EXPECT_EQ(result->status, 0);
  EXPECT_EQ(result->output.size(), GioProcessRunner::kMaxOutput);
  EXPECT_EQ(result->error, "done\n");
}

TEST(GioProcessRunnerTest, aProgramThatCannotStartIsAnErrorAtOnce) {
  Runner r;
  EXPECT_FALSE(r.run({"/nonexistent/program"}, "/", ""));
  EXPECT_NE(r.launchError.find("/nonexistent/program"), std::string::npos) << r.launchError;
}

}  // namespace
}  // namespace zorla
