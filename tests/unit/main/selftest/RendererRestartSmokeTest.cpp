// The renderer-restart run over fakes: the window's real recovery from a
// dead web process, a fake process identity and signal, and a played page.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "tests/unit/main/selftest/SmokeRunFixture.h"

namespace zorla {
namespace {

using testing::EditorPageDriver;
using testing::SmokeRunFixture;

// A launched run whose fake web view reports process 4242. Launching comes first because the
// process id and the signal reaction are both set up on the window it creates. Tests change these
// afterwards, before the pages are played.
struct RestartRun : SmokeRunFixture {
  RestartRun() : SmokeRunFixture({"zorla", "--renderer-restart-smoke-test"}) {
    launch();
    web().processId = 4242;
    pages.killOnSignal(f.window());
  }
  FakeWebPort& web() { return f.web(); }
};

TEST(RendererRestartSmokeTest, killedRendererComesBackFreshInTheSameWindow) {
  RestartRun run;
  bool hookBeforeSignal = false;
  auto kill = run.web().onSignal;
  // Wraps the handler that the fixture installed instead of replacing it. The hook is read first
  // and the signal is then passed on, so the flag shows the state at the moment of the kill and
  // the page still dies as usual.
  run.web().onSignal = [&](int pid, int signal) {
    hookBeforeSignal = bool(run.f.run->hooks().smokeReadyOverride);
    kill(pid, signal);
  };
  run.pages.run();
  ASSERT_EQ(run.f.app.errors, "");
  EXPECT_EQ(run.f.app.exitStatus, 0);
  auto report = run.report();
  EXPECT_EQ(report["rendererRestart"], json::Value(true));
  EXPECT_EQ(report["checks"], json::Value(SmokeRunFixture::labels({"same window after renderer exit",
                                                                    "same document after renderer exit",
                                                                    "fresh renderer drew the editor"})));
  // The two entries are rendererRestart and checks.
  EXPECT_EQ(report.size(), 2u) << "no count in this report";
  // Exactly one signal, to the process id the constructor set.
  EXPECT_EQ(run.web().signals, (std::vector<std::pair<int, int>>{{4242, SIGKILL}}));
  EXPECT_TRUE(hookBeforeSignal) << "the reloaded page must find the hook in place";
  // The first load belongs to the launch and the second to the recovery.
  EXPECT_EQ(run.web().loads().size(), 2u) << "the window reloaded its page";
  EXPECT_EQ(run.f.studio->documents().size(), 1u);
}

// The two spans add up on one clock: at 1450 ms nothing has been sent, at 1550 ms one signal has.
// The wait is thus pinned between these two points, around 1500 ms.
TEST(RendererRestartSmokeTest, signalWaitsOneAndAHalfSecondsAfterTheMarker) {
  RestartRun run;
  run.pages.run(std::chrono::milliseconds(1450));
  EXPECT_TRUE(run.web().signals.empty());
  run.pages.run(std::chrono::milliseconds(100));
  EXPECT_EQ(run.web().signals.size(), 1u);
}

TEST(RendererRestartSmokeTest, failuresEndTheRunWithTheirOwnText) {
  struct Case {
    const char* name;
    std::function<void(RestartRun&)> setUp;
    std::string line;
    // Whether a signal was recorded before the run failed. A missing or unusable process id and a
    // refused signal leave none; the later failures need the kill to have happened.
    bool signalled;
  };
  const Case cases[] = {
      {"no process found", [](auto& run) { run.web().processId.reset(); }, "renderer process identity", false},
      {"pid 0", [](auto& run) { run.web().processId = 0; }, "renderer process identity", false},
      {"negative pid", [](auto& run) { run.web().processId = -7; }, "renderer process identity", false},
      {"process is no longer the renderer",
       [](auto& run) { run.web().signalError = Error::own("The process no longer renders this page.", 4); },
       "renderer process signal", false},
      {"reload shows another document", [](auto& run) { run.pages.faults.reloadForgetsDocument = true; },
       "same document after renderer exit", true},
      {"old page survives", [](auto& run) { run.pages.faults.keepsGlobals = true; }, "fresh renderer drew the editor",
       true},
      {"no canvas", [](auto& run) { run.pages.faults.noCanvas = true; }, "fresh renderer drew the editor", true},
      {"recovery in a new window",
       [](auto& run) {
         // Replaces the fixture's handler, so the signal opens another window instead of killing
         // the played page. The command is posted to the queue so that it runs after the signal
         // call has returned.
         run.web().onSignal = [&run](int, int) { run.f.queue.post([&run] { run.f.studio->command("new"); }); };
       },
       "same window after renderer exit", true},
  };
  for (const auto& c : cases) {
    RestartRun run;
    c.setUp(run);
    // Ten seconds leave room for the 1.5 second wait before the signal and for the checks that
    // follow it.
    run.pages.run(std::chrono::seconds(10));
    EXPECT_EQ(run.f.app.errors, "Native smoke failed: " + c.line + "\n") << c.name;
    EXPECT_EQ(run.f.app.exitStatus, 1) << c.name;
    EXPECT_EQ(run.f.app.output, "") << c.name;
    EXPECT_EQ(!run.web().signals.empty(), c.signalled) << c.name;
  }
}

TEST(RendererRestartSmokeTest, windowWithoutStateFailsBeforeAnythingIsKilled) {
  RestartRun run;
  // Called directly, before any page has been played, so the document has not yet reported a state
  // to compare with later.
  run.f.run->runRendererRestartSmoke(run.f.studio->documents().front());
  EXPECT_EQ(run.f.app.errors, "Native smoke failed: renderer restart baseline\n");
  EXPECT_TRUE(run.web().signals.empty());
  EXPECT_TRUE(run.web().calls().empty()) << "no marker planted";
}

TEST(RendererRestartSmokeTest, laterReadyMessagesStartNothing) {
  RestartRun run;
  run.pages.run();
  ASSERT_EQ(run.f.app.exitStatus, 0);
  auto output = run.f.app.output;
  // The run has already ended with status 0. Calling it again must neither add a second report
  // line nor send a second signal.
  run.f.run->runRendererRestartSmoke(run.f.studio->documents().front());
  EXPECT_EQ(run.f.app.output, output);
  EXPECT_EQ(run.web().signals.size(), 1u);
}

}  // namespace
}  // namespace zorla
