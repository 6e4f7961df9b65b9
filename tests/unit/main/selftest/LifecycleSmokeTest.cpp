// The lifecycle run over fakes: the real Studio, windows, save flow, close
// questions and quit sequence, a played editor page, and real files in a
// scratch folder.
#include <gtest/gtest.h>

#include <functional>

#include "main/selftest/LifecycleSmoke.h"
#include "tests/unit/main/selftest/SmokeRunFixture.h"

namespace zorla {
namespace {

using testing::EditorPageDriver;
using testing::SmokeRunFixture;
using testing::StudioFixture;

// Runs the whole lifecycle scenario against fakes, then takes its delicate parts one at a time:
// page faults, the watchdog, the wait before quitting and the report made at termination. The run
// keeps its progress in the hooks, as a stage number, a finishing flag and the labels passed so
// far, and several tests read or set these directly. Since labels are recorded in the order of
// this list, a count of passed checks also tells which check comes next.
const json::Array kLabels = SmokeRunFixture::labels({
    "bounded project read rejects symlinks",
    "FIFO project read rejects without blocking",
    "bounded project read rejects oversized file",
    "external deletion requires explicit overwrite",
    "new window starts clean",
    "independent WKWebViews",
    "unique new document identities",
    "new workspace routes into new window",
    "save completion clears dirty state",
    "pre-ready save rejected without changing bytes",
    "mismatched session save rejected",
    "pre-ready menu command ignored",
    "MCP lock prevents native overwrite",
    "external conflict Cancel preserves external bytes",
    "external conflict Save As cancellation preserves external bytes",
    "explicit Overwrite replaces approved external revision",
    "native MCP bundled ZIP opens cancellable save panel",
    "saving first window leaves second clean",
    "project bytes written",
    "opening an existing file focuses its window",
    "Cancel keeps dirty window open",
    "Save close awaits saved acknowledgment",
    "closing one window leaves its peer",
    "clean saved-session restore loads changed disk contents",
    "restored disk revision becomes save baseline",
    "Dont Save explicitly approves close",
    "last document closes without quitting app",
    "reopen closed window restores its own dirty recovery",
    "open document API reflects live windows",
    "cancelled save panel prevents close",
    "cancelled dirty quit preserves window",
    "discarded unsaved draft does not restore automatically",
    "discarded saved session restores disk version",
    "window session metadata roundtrips",
    "successful Quit saves and closes remaining window",
    "successful Quit retains clean session for relaunch",
    "Quit Save wrote project bytes",
});

struct LifecycleRun : SmokeRunFixture {
  LifecycleRun() : SmokeRunFixture({"zorla", "--lifecycle-smoke-test"}) {}
};

TEST(LifecycleSmokeTest, passingRunReportsThirtySevenChecksWhileTerminating) {
  LifecycleRun run;
  run.launch();
  run.pages.run();
  // A hard stop here, because after a failure there would be no report to parse below.
  ASSERT_EQ(run.f.app.errors, "");
  EXPECT_EQ(run.f.app.exitStatus, 0);
  auto report = run.report();
  EXPECT_EQ(report["nativeLifecycle"], json::Value(true));
  EXPECT_EQ(report["count"], json::Value(37));
  EXPECT_EQ(report["checks"], json::Value(kLabels));
  EXPECT_EQ(report.size(), 3u);
  EXPECT_TRUE(run.f.studio->documents().empty());
  EXPECT_TRUE(run.scratch("tessaron-native-lifecycle-").empty()) << "a passing run removes its scratch folder";

  // What the run drove: three conflict sheets (Cancel, Save As, Overwrite);
  // the close question twice on W1 (Cancel, Save), once on W2 (Don't Save),
  // once on W3 (Save, panel cancelled), and once in each of the two quits.
  std::vector<std::string> questions;
  // The sheet texts are copied so that conflict questions and close questions can be counted
  // apart; both kinds pass through the same fake.
  for (const auto& shown : run.f.sheets.shown) questions.push_back(shown.alert.message);
  EXPECT_EQ(std::count(questions.begin(), questions.end(), "The saved project changed outside Zorla."), 3);
  auto closeQuestions = std::count_if(questions.begin(), questions.end(),
                                      [](const std::string& q) { return q.starts_with("Save changes to "); });
  EXPECT_EQ(closeQuestions, 6);
  // The bundled archive's panel and the cancelled save panels of W3 and the conflict's Save As.
  int savePanels = 0;
  // Panels of both kinds share one list, so the flag picks out the ones that ask for a
  // destination.
  for (const auto& p : run.f.panels.shown) savePanels += p.save ? 1 : 0;
  EXPECT_EQ(savePanels, 3);
  // The one session left for the next launch reopens W3's saved file.
  ASSERT_EQ(run.f.studio->quitSessions().size(), 1u);
  const auto& kept = run.f.studio->quitSessions().front();
  EXPECT_FALSE(kept.dirty);
  ASSERT_TRUE(kept.file);
  EXPECT_EQ(kept.file->filename(), "Second.ixa");

  // The watchdog stays silent once the run has finished.
  run.f.queue.advance(std::chrono::seconds(60));
  EXPECT_EQ(run.f.app.errors, "");
}

TEST(LifecycleSmokeTest, pageFaultsFailTheCheckThatHoldsThem) {
  struct Case {
    const char* name;
    std::function<void(EditorPageDriver::Faults&)> fault;
    std::string line;
    // Labels recorded before the failure, which is the failing label's zero-based place in
    // kLabels: "save completion clears dirty state" is the ninth entry, so 8.
    std::size_t passed;
  };
  // The last case fails on a text that is not in kLabels. It is reached after 28 passed checks,
  // just before "open document API reflects live windows" would be recorded.
  const Case cases[] = {
      {"whiteboard named otherwise", [](auto& f) { f.whiteboardName = "Untitled board"; },
       "new workspace routes into new window", 7},
      {"one id for every document", [](auto& f) { f.reusesIds = true; }, "unique new document identities", 6},
      {"save leaves the page dirty", [](auto& f) { f.saveKeepsDirty = true; }, "save completion clears dirty state", 8},
      {"restore shows the recovery copy", [](auto& f) { f.prefersRecovery = true; },
       "clean saved-session restore loads changed disk contents", 23},
      {"no recovery copies", [](auto& f) { f.forgetsRecovery = true; },
       "reopen closed window restores its own dirty recovery", 27},
      {"open documents not a list", [](auto& f) { f.badOpenIds = true; }, "open document identities", 28},
  };
  for (const auto& c : cases) {
    LifecycleRun run;
    c.fault(run.pages.faults);
    run.launch();
    run.pages.run();
    EXPECT_EQ(run.f.app.errors, "Native smoke failed: " + c.line + "\n") << c.name;
    EXPECT_EQ(run.f.app.exitStatus, 1) << c.name;
    EXPECT_EQ(run.f.app.output, "") << c.name;
    // The failing label itself is not added, so this pins both which check failed and that none
    // before it was skipped.
    EXPECT_EQ(run.f.run->hooks().smokeChecks.size(), c.passed) << c.name;
    EXPECT_EQ(run.scratch("tessaron-native-lifecycle-").size(), 1u) << c.name << ": a failed run leaves its evidence";
  }
}

TEST(LifecycleSmokeTest, linkThatNeverReachesTheWebViewEndsAtTheWatchdog) {
  LifecycleRun run;
  run.pages.faults.ignoresLinks = true;
  run.launch();
  // Together with the two seconds below, this brackets the watchdog between 44 and 46 seconds of
  // fake time.
  run.pages.run(std::chrono::seconds(44));
  EXPECT_EQ(run.f.app.errors, "") << "still waiting";
  run.pages.run(std::chrono::seconds(2));
  EXPECT_EQ(run.f.app.errors, "Native smoke failed: Lifecycle timeout at stage 2\n");
  // The sixteenth label is the explicit Overwrite, so the run stalled while waiting for the
  // bundled ZIP's save panel.
  EXPECT_EQ(run.f.run->hooks().smokeChecks.size(), 16u);
}

TEST(LifecycleSmokeTest, quitWaitsForTheWindowToBeIdle) {
  LifecycleRun run;
  run.launch();
  auto& studio = *run.f.studio;
  auto w = studio.documents().front();
  // Index 1 is Cancel, which is also what answerNext(1) picks later. Until then the sheet stays
  // attached and keeps the window from being idle.
  run.f.sheets.beginSheet(w->window(), Alert{"Save changes to Untitled?", "", {"Save", "Cancel"}, 1}, [](int) {});
  // Called directly, without playing the pages, so only the wait itself is under test and the
  // scenario's own steps do not interfere.
  run.f.run->lifecycleQuitWhenIdle(w);
  EXPECT_FALSE(studio.quitting()) << "never at once";
  run.f.queue.advance(std::chrono::seconds(2));
  EXPECT_FALSE(studio.quitting()) << "no quit while the question is attached";
  EXPECT_EQ(studio.documents().size(), 1u);
  run.f.sheets.answerNext(1);
  // The wait looks again every 50 ms. The look at 2,000 ms still saw the sheet and the next is due
  // at 2,050, so 2,040 is just short of it and the further 20 ms just past.
  run.f.queue.advance(std::chrono::milliseconds(40));
  // The status is optional, so this asks whether the application has ended at all; an exit with
  // status 0 would fail here too.
  EXPECT_FALSE(run.f.app.exitStatus);
  // The next tick quits: the window, whose page never became ready, closes
  // without a question and the application ends.
  run.f.queue.advance(std::chrono::milliseconds(20));
  EXPECT_TRUE(studio.documents().empty());
  EXPECT_EQ(run.f.app.exitStatus, 0);
  EXPECT_EQ(run.f.app.errors, "");
}

TEST(LifecycleSmokeTest, quitThatNeverBecomesIdleFailsAfterFiveSeconds) {
  struct Case {
    const char* name;
    std::function<void(SmokeRunFixture&, DocumentWindow&)> block;
  };
  // Each case holds one obstacle in place for good, showing that a sheet, a modal alert or a
  // closing window is enough on its own to hold the quit back.
  const Case cases[] = {
      {"sheet", [](auto& run, auto& w) { run.f.sheets.beginSheet(w.window(), Alert{"Sheet", "", {}, 0}, [](int) {}); }},
      {"application-modal alert", [](auto& run, auto&) { run.f.sheets.runModal(Alert{"Modal", "", {}, 0}, [](int) {}); }},
      {"closing", [](auto&, auto& w) { w.setClosing(true); }},
  };
  for (const auto& c : cases) {
    LifecycleRun run;
    run.launch();
    auto w = run.f.studio->documents().front();
    c.block(run, *w);
    run.f.run->lifecycleQuitWhenIdle(w);
    // With the 100 ms below, this brackets the limit: still waiting at 4,950 ms, failed by 5,050.
    run.f.queue.advance(std::chrono::milliseconds(4950));
    EXPECT_EQ(run.f.app.errors, "") << c.name;
    run.f.queue.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(run.f.app.errors, "Native smoke failed: Lifecycle Quit did not return to idle after cancellation\n")
        << c.name;
    // Giving up must not quit after all; the failure replaces the quit.
    EXPECT_FALSE(run.f.studio->quitting()) << c.name;
  }
}

TEST(LifecycleSmokeTest, terminationBeforeTheEndReportsHowFarTheRunGot) {
  struct Case {
    const char* name;
    bool finishing;
    std::size_t labels;
    bool windowOpen;
    std::string line;
  };
  // Success needs all three conditions: the finishing flag, the full 37 labels and no open window.
  // The second case breaks only the window condition and the fourth only the label count, by one.
  const Case cases[] = {
      {"finished", true, 37, false, ""},
      {"a window still open", true, 37, true,
       "Native smoke failed: Lifecycle terminated before completion (37/37 checks, stage 3)\n"},
      {"quit during stage 2", false, 30, false,
       "Native smoke failed: Lifecycle terminated before completion (30/37 checks, stage 3)\n"},
      {"finishing with a check short", true, 36, false,
       "Native smoke failed: Lifecycle terminated before completion (36/37 checks, stage 3)\n"},
  };
  for (const auto& c : cases) {
    LifecycleRun run;
    run.launch();
    // The progress is written by hand, so each combination can be tested without playing a run up
    // to that point. The stage is 3 throughout, hence "stage 3" in each failure line.
    auto& hooks = run.f.run->hooks();
    hooks.smokeStage = 3;
    hooks.smokeFinishing = c.finishing;
    // Takes the labels from the front of kLabels, so c.labels must not exceed its 37 entries.
    for (std::size_t i = 0; i < c.labels; ++i) hooks.smokeChecks.push_back(kLabels[i].as_string().c_str());
    // Launch opened one window; closing it leaves no documents, as at the end of a complete run.
    if (!c.windowOpen) run.f.windowPort().close();
    run.f.run->finishLifecycleSmoke();
    EXPECT_EQ(run.f.app.errors, c.line) << c.name;
    // An empty expected line marks the passing case, the only one that prints a report.
    if (c.line.empty()) {
      EXPECT_EQ(run.report()["count"], json::Value(37)) << c.name;
    } else {
      EXPECT_EQ(run.f.app.output, "") << c.name;
    }
  }
}

TEST(LifecycleSmokeTest, personQuittingMidRunGetsTheTerminationText) {
  LifecycleRun run;
  run.launch();
  // Stage 0 starts; the quit arrives while stage 1 is still to come.
  run.f.makeReady(run.f.window(), StudioFixture::state("doc-1"));
  run.f.queue.runUntilIdle();
  ASSERT_EQ(run.f.run->hooks().smokeStage, 1);
  // Termination goes through the application's own hook here, not through finishLifecycleSmoke,
  // and must give the same text. The five checks counted are the first five labels, ending with
  // "new window starts clean".
  run.f.studio->applicationWillTerminate();
  EXPECT_EQ(run.f.app.errors, "Native smoke failed: Lifecycle terminated before completion (5/37 checks, stage 1)\n");
}

}  // namespace
}  // namespace zorla
