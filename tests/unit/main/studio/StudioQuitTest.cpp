/*
 * Quitting is exercised from the request to its end, with the page, the sheets and the event queue
 * all driven by hand. A quit asks one window at a time for its page state, closes it if it is
 * clean, and shows a save sheet if it has changes. The tests therefore run the queue first, then
 * answer the state call, then answer any sheet. A finished quit sets an exit status and reports
 * true; a cancelled one reports false and leaves the remaining windows open. Both leave behind the
 * stored sessions for the next launch.
 */
#include <gtest/gtest.h>

#include <string>

#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "tests/support/TempFolder.h"
#include "tests/unit/main/StudioFixture.h"

namespace zorla {
namespace {

using testing::StudioFixture;

// Waiting calls are recognised by comparing their body with these strings, so they must match what
// Studio runs in the page to the letter.
constexpr const char* kStateCall = "return await window.__studioState();";
constexpr const char* kSaveCall = "return await window.__studioSave();";

// The id is set to that of the window's document, so the file can pass as that window's saved
// content.
std::string projectText(const std::string& id) {
  return R"({"format":"tessaron-ui","version":2,"id":")" + id + R"(","name":"Board","pages":[]})";
}

// A PageResult holds either an optional value or an error, so the value is wrapped in the optional
// explicitly.
PageResult pageValue(json::Value v) { return PageResult(std::optional<json::Value>(std::move(v))); }

// Finishes every page state call waiting in `w`'s page with `state`.
int answerState(StudioFixture& f, DocumentWindow& w, const json::Object& state) {
  // This refers to the fake page's own list, so removing an entry here marks the call as answered.
  // Other calls, such as a save, are left waiting.
  auto& calls = f.webOf(w).calls();
  int answered = 0;
  for (auto it = calls.begin(); it != calls.end();) {
    if (it->body != kStateCall) {
      ++it;
      continue;
    }
    // The callback is moved out and its entry erased before it runs, because running it may close
    // the window or start the next step.
    auto done = std::move(it->done);
    it = calls.erase(it);
    done(pageValue(state));
    ++answered;
  }
  // The count lets a test prove that a window has not been asked yet: zero means no state call was
  // waiting.
  return answered;
}

// Sets up a launched application whose windows have all reported unsaved changes, and records each
// quit result. The recording callback captures `this`, so an instance must stay where it was
// built.
struct QuitWorld {
  explicit QuitWorld(std::vector<std::string> args = {"zorla"}, int windows = 3) : f(std::move(args)) {
    f.launch();
    // Launching already opened one window, so the loop starts at 1: three windows need two "new"
    // commands.
    for (int i = 1; i < windows; ++i) f.studio->command("new");
    for (int i = 0; i < windows; ++i) {
      // Only self-test runs have `run`. Its step on readiness is replaced by an empty one before
      // makeReady could set it off.
      if (f.run) f.run->hooks().smokeReadyOverride = [](const std::shared_ptr<DocumentWindow>&) {};
      f.makeReady(f.window(i), StudioFixture::state("doc-" + std::to_string(i), "Board " + std::to_string(i), true));
      // Closed windows leave the documents list, so these shared pointers keep them reachable for
      // later checks.
      kept.push_back(f.studio->documents().at(i));
    }
    // Self-test and normal runs report the result through different hooks; both feed the same
    // vector.
    auto record = [this](bool result) { quitResults.push_back(result); };
    if (f.run) {
      f.run->hooks().smokeQuitResult = record;
    } else {
      f.hooks->onQuit = record;
    }
  }
  StudioFixture f;
  std::vector<std::shared_ptr<DocumentWindow>> kept;
  std::vector<bool> quitResults;
};

TEST(StudioQuitTest, selfTestRunsOtherThanTheLifecycleRunEndAtOnce) {
  QuitWorld world({"zorla", "--smoke-test"}, 2);
  // The reply is "now" despite dirty windows, and quitting() stays false because no close sequence
  // begins.
  EXPECT_EQ(world.f.studio->applicationShouldTerminate(), Studio::TerminateReply::now);
  world.f.studio->terminate();
  EXPECT_EQ(world.f.app.exitStatus, 0);
  EXPECT_TRUE(world.f.sheets.shown.empty()) << "dirty windows are not asked about";
  EXPECT_FALSE(world.f.studio->quitting());
}

TEST(StudioQuitTest, lifecycleRunGoesThroughTheCloseSequenceUntilItIsFinishing) {
  QuitWorld world({"zorla", "--lifecycle-smoke-test"}, 1);
  int finished = 0;
  world.f.run->hooks().smokeLifecycleFinisher = [&finished] { ++finished; };
  // Here the reply is "later", as in a normal run, until smokeFinishing is set; after that the
  // next request ends at once.
  EXPECT_EQ(world.f.studio->applicationShouldTerminate(), Studio::TerminateReply::later);
  EXPECT_TRUE(world.f.studio->quitting());
  world.f.run->hooks().smokeFinishing = true;
  world.f.studio->terminate();
  EXPECT_EQ(world.f.app.exitStatus, 0);
  EXPECT_EQ(finished, 1) << "the lifecycle report is handed over on the way out";
}

TEST(StudioQuitTest, finisherRunsOnlyInTheLifecycleRun) {
  QuitWorld world({"zorla", "--smoke-test"}, 1);
  int finished = 0;
  world.f.run->hooks().smokeLifecycleFinisher = [&finished] { ++finished; };
  world.f.studio->terminate();
  EXPECT_EQ(world.f.app.exitStatus, 0);
  EXPECT_EQ(finished, 0);
}

TEST(StudioQuitTest, quitClosesCleanWindowsOneByOneAndTerminates) {
  QuitWorld world;
  auto& studio = *world.f.studio;
  auto& w = world.kept;
  testing::TempFolder dir;
  // The second window gets a file whose project id matches its document, which lets it close
  // without a question. The other two have no file and close because their pages report a clean
  // state, although setup had marked them dirty.
  auto s = w[1]->session();
  s.file = testing::writeFile(dir / "Board 1.ixa", projectText("doc-1"));
  w[1]->setSession(s);
  EXPECT_EQ(studio.applicationShouldTerminate(), Studio::TerminateReply::later);
  EXPECT_TRUE(studio.quitting());
  EXPECT_EQ(answerState(world.f, *w[0], {}), 0) << "the sequence starts on the next turn";
  world.f.queue.runUntilIdle();
  // One window at a time: the second is asked only after the first closed.
  EXPECT_EQ(answerState(world.f, *w[1], StudioFixture::state("doc-1")), 0);
  EXPECT_EQ(answerState(world.f, *w[0], StudioFixture::state("doc-0")), 1);
  EXPECT_TRUE(world.f.portOf(*w[0]).closed());
  // The session of a closed window is set aside at once, since the window is no longer among the
  // open documents when the list is stored.
  EXPECT_EQ(studio.quitSessions().size(), 1u);
  EXPECT_EQ(answerState(world.f, *w[1], StudioFixture::state("doc-1")), 1);
  // The exit status is still unset with one window to go; it must not appear before the last one
  // has closed.
  EXPECT_FALSE(world.f.app.exitStatus);
  EXPECT_EQ(answerState(world.f, *w[2], StudioFixture::state("doc-2")), 1);
  EXPECT_EQ(world.f.app.exitStatus, 0);
  EXPECT_EQ(world.quitResults, std::vector<bool>{true});
  EXPECT_FALSE(studio.quitting());
  EXPECT_TRUE(studio.documents().empty());
  // What the next launch reopens: the three sessions, in order.
  json::Array expected;
  for (const auto& window : w) expected.emplace_back(window->session().record());
  EXPECT_EQ(world.f.defaults.value(Studio::kSessionsKey), json::Value(expected));
}

TEST(StudioQuitTest, quitOverThreeWindowsWhereTheSecondCancelsKeepsTheRestOpen) {
  QuitWorld world;
  auto& studio = *world.f.studio;
  auto& w = world.kept;
  studio.terminate();
  world.f.queue.runUntilIdle();
  answerState(world.f, *w[0], StudioFixture::state("doc-0"));
  EXPECT_TRUE(world.f.portOf(*w[0]).closed());
  // The third argument reports unsaved changes, so this window raises a sheet instead of closing.
  answerState(world.f, *w[1], StudioFixture::state("doc-1", "Board 1", true));
  ASSERT_EQ(world.f.sheets.shown.size(), 1u);
  EXPECT_EQ(world.f.sheets.shown[0].alert.message, "Save changes to Board 1?");
  world.f.sheets.answerNext(1);  // Cancel
  world.f.queue.runUntilIdle();
  EXPECT_FALSE(world.f.app.exitStatus);
  EXPECT_EQ(world.quitResults, std::vector<bool>{false});
  EXPECT_FALSE(studio.quitting());
  EXPECT_TRUE(studio.quitSessions().empty());
  EXPECT_FALSE(world.f.portOf(*w[1]).closed());
  EXPECT_FALSE(world.f.portOf(*w[2]).closed());
  EXPECT_EQ(world.f.webOf(*w[2]).calls().size(), 0u) << "the third window was never asked";
  // After a cancel the stored sessions describe the windows still open. The first window has
  // closed and is no longer listed.
  EXPECT_EQ(world.f.defaults.value(Studio::kSessionsKey),
            json::Value(json::Array{w[1]->session().record(), w[2]->session().record()}));

  // The quit can be asked for again; now it runs anew.
  studio.terminate();
  EXPECT_TRUE(studio.quitting());
}

TEST(StudioQuitTest, busyOrFailingWindowsCancelTheQuit) {
  // The first two cases find the window busy before its page is asked anything. The last two get
  // as far as Save and fail there.
  enum Case { savingWindow, sheetShown, saveFailed, saveLeftDirty };
  for (Case c : {savingWindow, sheetShown, saveFailed, saveLeftDirty}) {
    QuitWorld world({"zorla"}, 1);
    auto& w = *world.kept[0];
    if (c == savingWindow) w.setSaveInFlight(true);
    // An unrelated sheet is already up on the window, so the quit cannot put its own question
    // there.
    if (c == sheetShown) world.f.sheets.beginSheet(w.window(), Alert{"Busy", "", {}, std::nullopt}, [](int) {});
    world.f.studio->terminate();
    world.f.queue.runUntilIdle();
    if (c == saveFailed || c == saveLeftDirty) {
      answerState(world.f, w, StudioFixture::state("doc-0", "Board 0", true));
      world.f.sheets.answerNext(0);  // Save
      world.f.queue.runUntilIdle();
      auto& calls = world.f.webOf(w).calls();
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].body, kSaveCall);
      // The callback is moved out before the list is cleared, which would otherwise destroy it.
      auto done = std::move(calls[0].done);
      calls.clear();
      // One case returns an error. The other reports success, but no clean state follows it, so
      // the window still counts as dirty and the quit stops.
      done(c == saveFailed ? PageResult(Error::own("Disk full", 1)) : pageValue(true));
      world.f.queue.runUntilIdle();
    }
    EXPECT_FALSE(world.f.app.exitStatus) << c;
    EXPECT_EQ(world.quitResults, std::vector<bool>{false}) << c;
    EXPECT_FALSE(world.f.portOf(w).closed()) << c;
    EXPECT_FALSE(world.f.studio->quitting()) << c;
  }
}

// Its content exists nowhere else: quitting asks, and Cancel keeps it open.
TEST(StudioQuitTest, cleanWindowWhoseSavedFileIsGoneAsksAndCanCancelTheQuit) {
  QuitWorld world({"zorla"}, 1);
  auto& w = *world.kept[0];
  testing::TempFolder dir;
  auto s = w.session();
  // The file exists but cannot be read as a project. A clean report from the page is then not
  // enough to close without asking.
  s.file = testing::writeFile(dir / "Board 0.ixa", "{ not a project");
  w.setSession(s);
  world.f.studio->terminate();
  world.f.queue.runUntilIdle();
  answerState(world.f, w, StudioFixture::state("doc-0", "Board 0", false));
  ASSERT_EQ(world.f.sheets.shown.size(), 1u);
  EXPECT_EQ(world.f.sheets.shown[0].alert.message, "Save changes to Board 0?");
  world.f.sheets.answerNext(1);  // Cancel
  world.f.queue.runUntilIdle();
  EXPECT_EQ(world.quitResults, std::vector<bool>{false});
  EXPECT_FALSE(world.f.portOf(w).closed());
  EXPECT_FALSE(world.f.app.exitStatus);
}

TEST(StudioQuitTest, secondQuitRequestDuringTheSequenceStartsNothing) {
  QuitWorld world({"zorla"}, 2);
  auto& studio = *world.f.studio;
  studio.terminate();
  world.f.queue.runUntilIdle();
  // The repeated request gets the same "later" reply but must not start a second sequence; one
  // waiting call in the first window proves it.
  EXPECT_EQ(studio.applicationShouldTerminate(), Studio::TerminateReply::later);
  world.f.queue.runUntilIdle();
  EXPECT_EQ(world.f.webOf(*world.kept[0]).calls().size(), 1u) << "the first window is asked once";
  EXPECT_EQ(world.f.webOf(*world.kept[1]).calls().size(), 0u);
  answerState(world.f, *world.kept[0], StudioFixture::state("doc-0"));
  answerState(world.f, *world.kept[1], StudioFixture::state("doc-1"));
  EXPECT_EQ(world.f.app.exitStatus, 0);
  EXPECT_EQ(world.quitResults, std::vector<bool>{true});
}

TEST(StudioQuitTest, windowsClosedDuringTheSequenceAreSkipped) {
  QuitWorld world({"zorla"}, 2);
  world.f.studio->terminate();
  // The window closes after the quit was requested but before the sequence takes its first turn,
  // so the sequence must cope with a window that is already gone.
  world.kept[0]->closeApproved();
  world.f.queue.runUntilIdle();
  EXPECT_TRUE(world.f.webOf(*world.kept[0]).calls().empty());
  answerState(world.f, *world.kept[1], StudioFixture::state("doc-1"));
  EXPECT_EQ(world.f.app.exitStatus, 0);
}

TEST(StudioQuitTest, discardedChangesDecideWhatTheNextLaunchReopens) {
  QuitWorld world({"zorla"}, 2);
  auto& w = world.kept;
  auto s = w[0]->session();
  // Only the first window is given a file; this is the one difference that decides which session
  // survives.
  s.file = "/projects/Board 0.ixa";
  w[0]->setSession(s);
  world.f.studio->terminate();
  world.f.queue.runUntilIdle();
  for (auto& window : w) {
    answerState(world.f, *window, StudioFixture::state(*window->session().documentId, "Board", true));
    world.f.sheets.answerNext(2);  // Don't Save
    world.f.queue.runUntilIdle();
  }
  EXPECT_EQ(world.f.app.exitStatus, 0);
  // The window with a file reopens from it; the unsaved one is forgotten.
  auto stored = world.f.defaults.value(Studio::kSessionsKey);
  ASSERT_TRUE(stored && stored->is_array());
  ASSERT_EQ(stored->as_array().size(), 1u);
  auto session = WindowSession::fromRecord(stored->as_array()[0]);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->sessionId, w[0]->session().sessionId);
  // The session must point back to the file and no longer count as dirty, because the discarded
  // changes must not return at the next launch.
  EXPECT_TRUE(session->reopenFromFile);
  EXPECT_FALSE(session->dirty);
}

}  // namespace
}  // namespace zorla
