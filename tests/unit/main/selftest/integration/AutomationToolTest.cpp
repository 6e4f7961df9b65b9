// The integration run's outside processes on fakes: how the automation tool
// is started and how its answers and failures end up, and the careless
// outside writers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "main/studio/Studio.h"
#include "tests/fakes/FakeProcessRunner.h"
#include "tests/support/TempFolder.h"
#include "tests/unit/main/StudioFixture.h"
#include "tests/unit/main/selftest/SmokeRunFixture.h"

namespace zorla {
namespace {

using testing::EnvGuard;
using testing::FakeProcessRunner;
using testing::StudioFixture;
using testing::TempFolder;

// Covers the two ways the integration run acts as an outside process: starting the automation tool
// through `runCli`, and changing a project file behind the application's back. For the tool,
// `start` launches on the fake runner, `finish` delivers an exit, and the main queue must then run
// before anything shows in `answers`. A failure adds no answer but sets the exit status and one
// error line. The writers need no process and are checked by reading the folder afterwards.
struct ToolRun {
  // The member order matters: the variable is set before the studio fixture is built, and the
  // runner comes after the fixture because it takes the fixture's queue.
  explicit ToolRun(std::optional<std::string> repo) : env("ZORLA_SMOKE_REPO", repo) {
    f.studio->services().processes = &runner;
  }
  void start(std::vector<std::string> args, std::string input = "") {
    f.selfTestRun().runCli(std::move(args), std::move(input), [this](json::Object answer) { answers.push_back(answer); });
  }
  EnvGuard env;
  StudioFixture f;
  FakeProcessRunner runner{f.queue};
  std::vector<json::Object> answers;
};

TEST(AutomationToolTest, startsNodeOnTheCheckoutScriptAndHandsBackTheObjectOnTheMainQueue) {
  // The checkout is taken as given: a trailing slash doubles.
  ToolRun run("/src/zorla/");
  run.start({"--project", "/tmp/p q/Integration.ixa", "apply", "--revision", "abc"}, "[1,2]");
  ASSERT_EQ(run.runner.started.size(), 1u);
  const auto& started = run.runner.started[0];
  // Each argument stays a separate entry, so the space in the project path needs no quoting.
  EXPECT_EQ(started.argv, (std::vector<std::string>{"/usr/bin/env", "node", "/src/zorla//tools/automation/automation.mjs",
                                                    "--project", "/tmp/p q/Integration.ixa", "apply", "--revision",
                                                    "abc"}));
  EXPECT_EQ(started.folder, "/src/zorla/");
  EXPECT_EQ(started.input, "[1,2]");

  // With exit status 0 and an object on stdout, the text on stderr does not count as a failure.
  run.runner.finish({0, R"({"revision":"r2"})", "note on stderr"});
  EXPECT_TRUE(run.answers.empty()) << "answered inside the exit, not on a later turn";
  run.f.queue.runUntilIdle();
  ASSERT_EQ(run.answers.size(), 1u);
  EXPECT_EQ(run.answers[0], (json::Object{{"revision", "r2"}}));
  EXPECT_EQ(run.f.app.exitStatus, std::nullopt);
}

TEST(AutomationToolTest, everyFailureEndsTheRunWithItsLine) {
  struct Case {
    const char* name;
    std::optional<std::string> repo;
    std::optional<Error> launch;
    ProcessResult result;
    std::string line;
  };
  // An unset checkout stops before any launch, while an empty one goes on to the tool. After an
  // exit, both a zero status and a JSON object are needed; otherwise stderr becomes the message.
  // If stderr is not valid UTF-8, the whole text is dropped, not just the bad byte.
  const Case cases[] = {
      {"no checkout variable", std::nullopt, std::nullopt, {},
       "ZORLA_SMOKE_REPO is required for cross-process checks"},
      {"an empty checkout is still tried", "", std::nullopt, {1, "", "env: 'node': No such file or directory\n"},
       "automation CLI: env: 'node': No such file or directory\n"},
      {"the launch fails", "/src", Error::posix(ENOENT), {}, Error::posix(ENOENT).localizedDescription()},
      {"an object but a non-zero exit", "/src", std::nullopt, {1, R"({"revision":"r"})", "stale"},
       "automation CLI: stale"},
      {"an array", "/src", std::nullopt, {0, "[]", "said this"}, "automation CLI: said this"},
      {"nothing at all", "/src", std::nullopt, {0, "", ""}, "automation CLI: "},
      {"stderr that is not UTF-8", "/src", std::nullopt, {0, "nope", "bad \xff byte"}, "automation CLI: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun run(c.repo);
    run.runner.launchFailure = c.launch;
    run.start({"--project", "/p.ixa", "inspect"});
    // Nothing is waiting when the variable is unset or the launch failed, so there is no process
    // to finish in those two cases.
    if (run.runner.waiting()) run.runner.finish(c.result);
    run.f.queue.runUntilIdle();
    EXPECT_TRUE(run.answers.empty());
    EXPECT_EQ(run.f.app.exitStatus, 1);
    // The line break is added even when stderr already ends in one, so the missing node case ends
    // with two.
    EXPECT_EQ(run.f.app.errors, "Native smoke failed: " + c.line + "\n");
  }
}

TEST(AutomationToolTest, outsideWritersReplaceTheFileKeepOtherKeysAndIgnoreTheLock) {
  TempFolder folder;
  StudioFixture f;
  auto project = folder.write("Board.ixa", R"({"format":"tessaron-ui","version":2,"id":"d1","name":"Old","pages":[]})");
  auto lock = folder.write("Board.ixa.tessaron-mcp.lock", "held by writer");
  struct stat before {};
  ASSERT_EQ(::stat(project.c_str(), &before), 0);

  f.selfTestRun().writeExternal(project, [](json::Object& doc) { doc["name"] = "Changed on disk"; });
  struct stat after {};
  ASSERT_EQ(::stat(project.c_str(), &after), 0);
  // A new inode shows that another file took the path; writing into the old one would have kept
  // the number.
  EXPECT_NE(after.st_ino, before.st_ino);
  auto doc = json::parse(testing::readFile(project));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->as_object(), (json::Object{{"format", "tessaron-ui"}, {"version", 2}, {"id", "d1"},
                                            {"name", "Changed on disk"}, {"pages", json::Array{}}}));
  EXPECT_EQ(testing::readFile(lock), "held by writer");

  // From given bytes: each change applies, in order.
  f.selfTestRun().writeExternal2(project, R"({"format":"tessaron-ui","version":2,"id":"d1","name":"Kept"})",
                           [](json::Object& d) {
                             d["id"] = "another-document";
                             d["name"] = "Foreign";
                           });
  // The pages key is gone and the name started from the given bytes, so the content on disk was
  // not merged in.
  EXPECT_EQ(json::parse(testing::readFile(project))->as_object(),
            (json::Object{{"format", "tessaron-ui"}, {"version", 2}, {"id", "another-document"}, {"name", "Foreign"}}));
  EXPECT_EQ(f.app.exitStatus, std::nullopt);
  // Neither writer may leave a temporary file beside the project.
  EXPECT_EQ(folder.entries(), (std::set<std::string>{"Board.ixa", "Board.ixa.tessaron-mcp.lock"}));

  // This writer has to read the project first, so a missing file ends the run with the system's
  // error text.
  f.selfTestRun().writeExternal(folder / "missing.ixa", [](json::Object&) {});
  EXPECT_EQ(f.app.exitStatus, 1);
  EXPECT_NE(f.app.errors.find("No such file or directory"), std::string::npos) << f.app.errors;
}

}  // namespace
}  // namespace zorla
