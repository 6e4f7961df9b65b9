/*
 * Checks how a studio starts, what it stores and which window it acts on, with the fixture's
 * defaults, app, sheets and windows recording the effects. Most launch tests seed the defaults,
 * launch, then compare the windows' bootstraps and sessions with the array stored under
 * Studio::kSessionsKey. The arguments given to the fixture decide whether the run is a self-test,
 * which reports failures as error text instead of an alert and leaves the stored sessions alone.
 * The failure tests call the launch steps themselves, and in a normal run the exit follows once
 * the alert is answered.
 */
#include "main/studio/Studio.h"

#include <gtest/gtest.h>

#include "main/bridge/Bootstrap.h"
#include "tests/unit/main/StudioFixture.h"
#include "projectmodel/ErrorWords.h"

namespace zorla {
namespace {

using testing::StudioFixture;

constexpr const char* kId1 = "11111111-2222-4333-8444-555555555555";
constexpr const char* kId2 = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee";

json::Value sessionsStored(const StudioFixture& f) {
  auto v = f.defaults.value(Studio::kSessionsKey);
  return v ? *v : json::Value();
}

TEST(StudioTest, registersPersistenceDefaultForAnyArgumentEndingInSmokeTest) {
  struct Case {
    std::vector<std::string> args;
    bool registered;
  };
  // The match is on the ending and minds the case, so a made-up flag counts and the upper-case one
  // does not.
  const Case cases[] = {
      {{"zorla"}, false},
      {{"zorla", "--lifecycle-smoke-test"}, true},
      {{"zorla", "--not-a-flag-smoke-test"}, true},
      {{"zorla", "--LIFECYCLE-SMOKE-TEST"}, false},
  };
  for (const auto& c : cases) {
    StudioFixture f(c.args);
    // The default is registered as the studio is built, with no launch needed, and is kept apart
    // from the stored values.
    EXPECT_EQ(f.defaults.registered.contains(Studio::kPersistenceKey), c.registered) << c.args.back();
    EXPECT_FALSE(f.defaults.stored.contains(Studio::kPersistenceKey));
  }
}

struct LaunchCase {
  const char* name;
  std::vector<std::string> args;
  std::optional<json::Value> stored;
  json::Object firstBootstrap;
  std::size_t windows;
  bool persisted;
};

TEST(StudioTest, launchChoosesWhatTheFirstWindowStartsWith) {
  // A missing value, one that is not an array, or an array holding a non-object gives
  // restoreActive, even with a good record beside the 7. An array of objects counts as read: if it
  // is empty or its records are all skipped, a new document opens. The argument --x-smoke-test has
  // the suffix that registers the persistence default, yet it does not make a self-test run, so
  // its dirty session comes back as recovery("d1", true).
  const LaunchCase cases[] = {
      {"nothing stored", {"zorla"}, std::nullopt, Bootstrap::restoreActive(), 1, true},
      {"empty array stored", {"zorla"}, json::Array{}, Bootstrap::newDocument("new"), 1, true},
      {"array holding a number", {"zorla"}, json::Array{json::Object{{"sessionId", kId1}}, 7},
       Bootstrap::restoreActive(), 1, true},
      {"stored value not an array", {"zorla"}, json::Object{}, Bootstrap::restoreActive(), 1, true},
      {"every record skipped", {"zorla"}, json::Array{json::Object{{"sessionId", "nope"}}},
       Bootstrap::newDocument("new"), 1, true},
      {"self-test run ignores stored sessions", {"zorla", "--lifecycle-smoke-test"},
       json::Array{json::Object{{"sessionId", kId1}}}, Bootstrap::newDocument("new"), 1, false},
      {"suffix that is no flag restores", {"zorla", "--x-smoke-test"},
       json::Array{json::Object{{"sessionId", kId1}, {"documentId", "d1"}, {"dirty", true}}},
       Bootstrap::recovery("d1", true), 1, true},
  };
  for (const auto& c : cases) {
    StudioFixture f(c.args);
    if (c.stored) f.defaults.stored[Studio::kSessionsKey] = *c.stored;
    int writesBefore = f.defaults.writes;
    f.launch();
    ASSERT_EQ(f.studio->documents().size(), c.windows) << c.name;
    EXPECT_EQ(f.window().bootstrap(), c.firstBootstrap) << c.name;
    EXPECT_TRUE(f.studio->started()) << c.name;
    EXPECT_FALSE(f.studio->restoringSessions()) << c.name;
    // Launch writes the sessions once, after every window is open.
    EXPECT_EQ(f.defaults.writes - writesBefore, c.persisted ? 1 : 0) << c.name;
    if (c.persisted) {
      EXPECT_EQ(sessionsStored(f), json::Array{f.window().session().record()}) << c.name;
    } else {
      // The value under the key must survive untouched. Reading *c.stored means a row that is not
      // persisted has to store something.
      EXPECT_EQ(sessionsStored(f), *c.stored) << c.name;
    }
  }
}

TEST(StudioTest, storedSessionsComeBackInOrderSkippingBadRecords) {
  StudioFixture f;
  // The third record is dirty and not marked to reopen from its file, so it goes to local
  // recovery; /p/b.ixa is kept as its path and need not exist.
  f.defaults.stored[Studio::kSessionsKey] = json::Array{
      json::Object{{"sessionId", kId1}, {"documentId", "d1"}, {"dirty", true}, {"frame", "{{10, 20}, {900, 700}}"}},
      json::Object{{"sessionId", "bad"}},
      json::Object{{"sessionId", kId2}, {"dirty", true}, {"file", "/p/b.ixa"}, {"documentId", "d2"}},
  };
  f.launch();
  ASSERT_EQ(f.studio->documents().size(), 2u);
  EXPECT_EQ(f.window(0).session().sessionId, kId1);
  EXPECT_EQ(f.window(1).session().sessionId, kId2);
  EXPECT_EQ(f.window(0).bootstrap(), Bootstrap::recovery("d1", true));
  EXPECT_EQ(f.window(1).session().file, std::filesystem::path("/p/b.ixa"));
  EXPECT_EQ(f.windowPort(0).frame(), (WindowFrame{10, 20, 900, 700}));
  EXPECT_EQ(sessionsStored(f).as_array().size(), 2u);
}

TEST(StudioTest, windowsOfSelfTestRunsShareTheEphemeralStoreAndStayInTheBackground) {
  StudioFixture smoke({"zorla", "--smoke-test"});
  smoke.launch();
  EXPECT_TRUE(smoke.windows.specs.at(0).ephemeralStore);
  EXPECT_TRUE(smoke.windowPort().isVisible());
  // Visible yet not presented, and the app not activated: a self-test run does not take the focus
  // from whoever is at the screen.
  EXPECT_EQ(smoke.windowPort().presented(), 0);
  EXPECT_EQ(smoke.app.activations, 0);

  StudioFixture normal;
  normal.launch();
  EXPECT_FALSE(normal.windows.specs.at(0).ephemeralStore);
  EXPECT_EQ(normal.windowPort().presented(), 1);
  EXPECT_EQ(normal.app.activations, 1);
  EXPECT_EQ(normal.serverRoots, std::vector<std::filesystem::path>{"/bundle/editor"});
}

TEST(StudioTest, portFailureEndsTheRunTheWayTheRunKindNeeds) {
  StudioFixture smoke({"zorla", "--smoke-test"});
  smoke.studio->applicationDidFinishLaunching();
  smoke.studio->finishLaunching(Error::posix(EADDRINUSE));
  // A taken port has its own status, 75; a server that cannot be made ends a self-test run with 1.
  EXPECT_EQ(smoke.app.exitStatus, 75);
  EXPECT_EQ(smoke.app.errors, "Local editor port unavailable: " + Error::posix(EADDRINUSE).localizedDescription() + "\n");
  EXPECT_TRUE(smoke.sheets.shown.empty());
  EXPECT_FALSE(smoke.studio->started());

  StudioFixture normal;
  normal.studio->applicationDidFinishLaunching();
  normal.studio->finishLaunching(Error::posix(EADDRINUSE));
  ASSERT_EQ(normal.sheets.shown.size(), 1u);
  EXPECT_EQ(normal.sheets.shown[0].alert.message, "Unable to start local editor");
  EXPECT_EQ(normal.sheets.shown[0].alert.informative, Error::posix(EADDRINUSE).localizedDescription());
  EXPECT_EQ(normal.sheets.shown[0].window, nullptr);
  EXPECT_FALSE(normal.app.exitStatus) << "exits only once the alert is dismissed";
  normal.sheets.answerNext(0);
  EXPECT_EQ(normal.app.exitStatus, 1);
  EXPECT_TRUE(normal.app.errors.empty());
  EXPECT_TRUE(normal.studio->documents().empty());
}

TEST(StudioTest, serverThatCannotBeMadeEndsTheRun) {
  StudioFixture normal;
  // Has to be set before the launch call, which makes the server; the test does not call
  // finishLaunching, so the alert comes from that first step.
  normal.serverFailure = Error::posix(ENOENT);
  normal.studio->applicationDidFinishLaunching();
  ASSERT_EQ(normal.sheets.shown.size(), 1u);
  EXPECT_EQ(normal.sheets.shown[0].alert.message, "Unable to start local editor");
  normal.sheets.answerNext(0);
  EXPECT_EQ(normal.app.exitStatus, 1);

  // Nobody would answer the alert in a self-test run.
  StudioFixture smoke({"zorla", "--clipboard-smoke-test"});
  smoke.serverFailure = Error::posix(ENOENT);
  smoke.studio->applicationDidFinishLaunching();
  EXPECT_TRUE(smoke.sheets.shown.empty());
  EXPECT_EQ(smoke.app.exitStatus, 1);
  EXPECT_EQ(smoke.app.errors, "Unable to start local editor: " + Error::posix(ENOENT).localizedDescription() + "\n");
}

TEST(StudioTest, serverStartCompletesOnTheMainQueue) {
  StudioFixture f;
  f.studio->applicationDidFinishLaunching();
  EXPECT_FALSE(f.studio->started());
  f.launch();
  EXPECT_TRUE(f.studio->started());
}

TEST(StudioTest, filesHandedOverBeforeLaunchAreQueuedAndTakenAtLaunch) {
  StudioFixture f;
  f.studio->openFiles({"/a.ixa", "/b.ixa"});
  EXPECT_EQ(f.studio->pendingFiles(), (std::vector<std::filesystem::path>{"/a.ixa", "/b.ixa"}));
  f.launch();
  EXPECT_TRUE(f.studio->pendingFiles().empty());
}

TEST(StudioTest, activeIsKeyThenMainThenLastOpened) {
  StudioFixture f;
  f.launch();
  f.studio->command("new");
  f.studio->command("new-slides");
  ASSERT_EQ(f.studio->documents().size(), 3u);
  EXPECT_EQ(f.studio->active().get(), &f.window(2)) << "no key or main window: the last opened";
  f.windowPort(0).becomeKey();
  EXPECT_EQ(f.studio->active().get(), &f.window(0));
  f.windowPort(0).resignKey();
  // Resigning key leaves the window main, and main comes second in the order.
  EXPECT_EQ(f.studio->active().get(), &f.window(0)) << "still the main window";
  f.windowPort(1).becomeKey();
  EXPECT_EQ(f.studio->active().get(), &f.window(1));
  f.windowPort(1).userClose();
  f.queue.runUntilIdle();
  // Closing shifts the indexes: windows 0 and 2 are left, so window(1) is now the one that was
  // window 2. Window 0 gave up being main when window 1 became key, so the choice falls to the
  // last opened.
  EXPECT_EQ(f.studio->active().get(), &f.window(1)) << "the last opened of the two left";
}

TEST(StudioTest, jsonWritesFragmentsAndNullForWhatCannotBeEncoded) {
  EXPECT_EQ(Studio::json("say \"hi\""), R"("say \"hi\"")");
  EXPECT_EQ(Studio::json(42), "42");
  EXPECT_EQ(Studio::json(true), "true");
  EXPECT_EQ(Studio::json(nullptr), "null");
  EXPECT_EQ(Studio::json(json::Object{{"a", json::Array{1, "x"}}}), R"({"a":[1,"x"]})");
  // JSON has no infinity, and one bad member turns the whole result into null rather than just
  // itself.
  EXPECT_EQ(Studio::json(json::Object{{"bad", std::numeric_limits<double>::infinity()}}), "null");
  EXPECT_EQ(Studio::json(json::Array{std::string("\xff\xfe")}), "null");
}

TEST(StudioTest, showErrorUsesASheetOnAWindowElseAModalAlert) {
  StudioFixture f;
  f.launch();
  f.studio->showError("Unable to open project", Error::own("Broken", 2), &f.window());
  f.studio->showError("Unable to open project", Error::own("Broken", 2), nullptr);
  ASSERT_EQ(f.sheets.shown.size(), 2u);
  EXPECT_EQ(f.sheets.shown[0].window, &f.window().window());
  EXPECT_EQ(f.sheets.shown[1].window, nullptr);
  // The message "Broken" gains its full stop when turned into words for the alert.
  EXPECT_EQ(f.sheets.shown[0].alert.informative, "Broken.");
}

TEST(StudioTest, closingWindowsKeepsTheLastSessionAndStoresWhatIsOpen) {
  StudioFixture f;
  f.launch();
  f.studio->command("new-whiteboard");
  EXPECT_EQ(f.window(1).bootstrap(), Bootstrap::newDocument("new-whiteboard"));
  // Copied out now, since the window is no longer among the documents once it closes.
  std::string second = f.window(1).session().sessionId;
  f.windowPort(1).userClose();
  EXPECT_EQ(f.studio->lastClosed()->sessionId, second);
  EXPECT_EQ(sessionsStored(f).as_array().size(), 1u);
  f.windowPort(0).userClose();
  EXPECT_EQ(sessionsStored(f), json::Array{});
  EXPECT_TRUE(f.studio->documents().empty());
}

TEST(StudioTest, selfTestRunsNeverStoreSessions) {
  StudioFixture f({"zorla", "--smoke-test"});
  f.launch();
  f.studio->command("new");
  f.windowPort(1).userMove({5, 5, 900, 700});
  f.windowPort(0).userClose();
  // Counts from the fixture's making: in a normal run the launch, the move and the close would
  // store the sessions.
  EXPECT_EQ(f.defaults.writes, 0);
}

TEST(StudioTest, reopenBringsAWindowForwardOrOpensANewOne) {
  StudioFixture f;
  f.launch();
  EXPECT_TRUE(f.studio->applicationShouldHandleReopen(false));
  // One presentation from the launch and one from the reopen.
  EXPECT_EQ(f.windowPort().presented(), 2);
  f.windowPort().userClose();
  EXPECT_TRUE(f.studio->applicationShouldHandleReopen(false));
  ASSERT_EQ(f.studio->documents().size(), 1u);
  // With nothing open, the reopen starts a new document and does not bring back the window just
  // closed.
  EXPECT_EQ(f.window().bootstrap(), Bootstrap::newDocument("new"));
}

TEST(StudioTest, reopenAfterHideBringsBackEveryMinimisedWindow) {
  StudioFixture f;
  f.launch();
  f.studio->command("new");
  f.studio->command("new");
  f.studio->command("new");
  // Windows 0 to 2 were minimised; window 3 is the one to act on and is not.
  ASSERT_EQ(&f.studio->active()->window(), &f.windowPort(3));
  // Opening the windows has already presented some of them, so the check below is on the increase,
  // not the total.
  std::vector<int> before;
  for (int i = 0; i < 4; ++i) {
    f.windowPort(i).minimized = i < 3;
    before.push_back(f.windowPort(i).presented());
  }
  EXPECT_TRUE(f.studio->applicationShouldHandleReopen(false));
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(f.windowPort(i).minimized) << i;
    // One more for each window: the active one, which was not minimised, comes forward once as
    // well.
    EXPECT_EQ(f.windowPort(i).presented(), before[i] + 1) << i;
  }
}

}  // namespace
}  // namespace zorla
