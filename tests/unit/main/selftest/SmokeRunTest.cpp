/*
 * Checks which self-test run the launch flags choose, which report key it has, and who receives a
 * window that reports ready. ReadyRun launches a Studio over fakes, and the tests then declare its
 * window ready by hand, as often as they need. A pending smokeReadyOverride hook takes such a
 * window once; without a hook, the chosen run starts. A smokeStage of 0 and an unset exit status
 * show that no run has begun. The acceptance tests set up their environment before launching,
 * because the run makes its folder under TMPDIR.
 */
#include "main/selftest/SmokeRun.h"

#include <gtest/gtest.h>

#include "main/selftest/SmokeText.h"
#include "tests/support/JsonText.h"
#include "tests/unit/main/StudioFixture.h"
#include "tests/unit/main/selftest/SmokeRunFixture.h"

namespace zorla {
namespace {

using testing::StudioFixture;

// The position on the command line doesn't matter. The pairs show figImport ahead of integration,
// integration ahead of clipboard, clipboard ahead of lifecycle, and lifecycle ahead of both
// rendererRestart and standard.
TEST(SmokeRunTest, firstFlagInTheFixedOrderChoosesTheRun) {
  struct Case {
    std::vector<std::string> args;
    SmokeRun run;
  };
  const Case cases[] = {
      {{"zorla"}, SmokeRun::none},
      {{"zorla", "--smoke-test"}, SmokeRun::standard},
      {{"zorla", "--smoke-test", "--lifecycle-smoke-test"}, SmokeRun::lifecycle},
      {{"zorla", "--clipboard-smoke-test", "--acceptance-smoke-test"}, SmokeRun::acceptance},
      {{"zorla", "--renderer-restart-smoke-test", "--lifecycle-smoke-test"}, SmokeRun::lifecycle},
      {{"zorla", "--clipboard-smoke-test", "--integration-smoke-test"}, SmokeRun::integration},
      {{"zorla", "--integration-smoke-test", "--fig-import-smoke-test"}, SmokeRun::figImport},
      {{"zorla", "--lifecycle-smoke-test", "--clipboard-smoke-test"}, SmokeRun::clipboard},
      {{"zorla", "--renderer-restart-smoke-test"}, SmokeRun::rendererRestart},
      // Only whole arguments count: a flag with characters appended is none.
      {{"zorla", "--smoke-test", "--lifecycle-smoke-testX"}, SmokeRun::standard},
      {{"zorla", "--lifecycle-smoke-testX"}, SmokeRun::none},
      {{"zorla", "x--acceptance-smoke-test", "--smoke-test"}, SmokeRun::standard},
      {{"zorla", "--LIFECYCLE-SMOKE-TEST"}, SmokeRun::none},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(smokeRunFor(LaunchArguments(c.args)), c.run) << shown;
  }
}

TEST(SmokeRunTest, eachSelectedRunHasItsReportKey) {
  EXPECT_EQ(smokeReportKey(SmokeRun::acceptance), "nativeAcceptance");
  EXPECT_EQ(smokeReportKey(SmokeRun::figImport), "nativeFigImport");
  EXPECT_EQ(smokeReportKey(SmokeRun::integration), "nativeIntegration");
  EXPECT_EQ(smokeReportKey(SmokeRun::clipboard), "nativeClipboard");
  EXPECT_EQ(smokeReportKey(SmokeRun::lifecycle), "nativeLifecycle");
  EXPECT_EQ(smokeReportKey(SmokeRun::rendererRestart), "rendererRestart");
  // The standard run has no key of its own, because it reports the page's object itself.
  EXPECT_EQ(smokeReportKey(SmokeRun::standard), "");
}

// A launched self-test run whose first window is about to report ready.
struct ReadyRun {
  // Launching doesn't make the window ready, so a test can still install hooks between
  // construction and the first call of ready.
  explicit ReadyRun(std::vector<std::string> args) : f(std::move(args)) { f.launch(); }
  void ready(DocumentWindow& w) { f.makeReady(w, StudioFixture::state("doc-1")); }
  StudioFixture f;
};

TEST(SmokeRunTest, pendingHookTakesTheNextReadyWindowInsteadOfTheRun) {
  ReadyRun run({"zorla", "--integration-smoke-test"});
  std::vector<DocumentWindow*> handed;
  // Collects raw pointers just to compare identity; the Studio keeps the window alive.
  run.f.run->hooks().smokeReadyOverride = [&](const std::shared_ptr<DocumentWindow>& w) {
    handed.push_back(w.get());
    // Cleared before the call.
    EXPECT_FALSE(run.f.run->hooks().smokeReadyOverride);
  };
  run.ready(run.f.window());
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0], &run.f.window());
  EXPECT_EQ(run.f.run->hooks().smokeStage, 0) << "no run started";
  EXPECT_FALSE(run.f.app.exitStatus);

  // The next ready message goes to the run again.
  run.ready(run.f.window());
  EXPECT_EQ(handed.size(), 1u);
  // With the hook used up, the same window now starts the run and moves it to stage 1.
  EXPECT_EQ(run.f.run->hooks().smokeStage, 1);
}

TEST(SmokeRunTest, hookThatInstallsAnotherKeepsTheNewOne) {
  ReadyRun run({"zorla", "--lifecycle-smoke-test"});
  int first = 0;
  int second = 0;
  run.f.run->hooks().smokeReadyOverride = [&](const std::shared_ptr<DocumentWindow>&) {
    ++first;
    // The new hook is stored while the old one is still running. If the slot were cleared after
    // the call instead of before it, this hook would be lost.
    run.f.run->hooks().smokeReadyOverride = [&](const std::shared_ptr<DocumentWindow>&) { ++second; };
  };
  run.ready(run.f.window());
  // The second ready message uses up the second hook, so the stage is still 0 at the end.
  run.ready(run.f.window());
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(run.f.run->hooks().smokeStage, 0);
}

// There is one slot and no queue: assigning a second hook discards the first, which then never
// runs.
TEST(SmokeRunTest, hookReplacedBeforeItFiredIsDropped) {
  ReadyRun run({"zorla", "--smoke-test"});
  int dropped = 0;
  int kept = 0;
  run.f.run->hooks().smokeReadyOverride = [&](const std::shared_ptr<DocumentWindow>&) { ++dropped; };
  run.f.run->hooks().smokeReadyOverride = [&](const std::shared_ptr<DocumentWindow>&) { ++kept; };
  run.ready(run.f.window());
  EXPECT_EQ(dropped, 0);
  EXPECT_EQ(kept, 1);
}

TEST(SmokeRunTest, runStartsOnceWhateverReadyMessagesFollow) {
  ReadyRun run({"zorla", "--smoke-test"});
  run.ready(run.f.window());
  EXPECT_EQ(run.f.run->hooks().smokeStage, 1);
  // Taken after the run has started, so the comparison below shows only what the repeated ready
  // message adds: no page call and no error.
  auto calls = run.f.web().calls().size();
  auto errors = run.f.app.errors;
  // A reload of the same page declares ready again.
  run.ready(run.f.window());
  EXPECT_EQ(run.f.run->hooks().smokeStage, 1);
  EXPECT_EQ(run.f.web().calls().size(), calls);
  EXPECT_EQ(run.f.app.errors, errors);
}

TEST(SmokeRunTest, acceptanceFlagWinsOverTheRunsBeforeIt) {
  // No group: the run goes straight to its report.
  testing::EnvGuard none("ZORLA_ACCEPTANCE", "");
  // The run makes its folder; it stays in a folder of ours.
  testing::TempFolder temp;
  // Declared after the folder and so destroyed before it, which restores TMPDIR while the folder
  // it named still exists.
  testing::EnvGuard tmp("TMPDIR", temp.path().string());
  // The order of the flags decides, also against runs this build has.
  const std::vector<std::vector<std::string>> cases = {
      {"zorla", "--acceptance-smoke-test"},
      {"zorla", "--fig-import-smoke-test", "--acceptance-smoke-test"},
  };
  for (const auto& args : cases) {
    // Each case launches its own Studio, so no exit status or output carries over from the case
    // before.
    ReadyRun run(args);
    run.ready(run.f.window());
    EXPECT_EQ(run.f.app.errors, "") << args[1];
    EXPECT_EQ(run.f.app.exitStatus, 0) << args[1];
    EXPECT_EQ(testing::object(run.f.app.output),
              testing::object(R"({"nativeAcceptance":true,"count":0,"checks":[]})"))
        << args[1];
  }
}

TEST(SmokeRunTest, acceptanceRunStillHandsAPendingHookItsWindow) {
  // No group: a run that starts ends at once with its report.
  testing::EnvGuard none("ZORLA_ACCEPTANCE", "");
  testing::TempFolder temp;
  testing::EnvGuard tmp("TMPDIR", temp.path().string());
  ReadyRun run({"zorla", "--acceptance-smoke-test"});
  int handed = 0;
  run.f.run->hooks().smokeReadyOverride = [&](const std::shared_ptr<DocumentWindow>&) { ++handed; };
  run.ready(run.f.window());
  EXPECT_EQ(handed, 1);
  EXPECT_FALSE(run.f.app.exitStatus) << "the hook's window is not a run's first window";
  run.ready(run.f.window());
  // The hook used up the first ready message, so this second one counts as the run's first window
  // and brings the run to its report.
  EXPECT_EQ(run.f.app.exitStatus, 0) << "the next ready window starts the run";
}

}  // namespace
}  // namespace zorla
