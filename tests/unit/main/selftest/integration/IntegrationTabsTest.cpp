// The integration run's window-tab step over fakes, with the test playing
// the window manager (the last window presented takes the focus) and the
// pages of the new documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "tests/unit/main/MenuFixture.h"

namespace zorla {
namespace {

using testing::MenuFixture;
using testing::StudioFixture;

// Compared with the whole script text, so it has to match what the application sends exactly, or
// the state calls stay unanswered.
constexpr const char* kStateScript = "return await window.__studioState();";

// Each turn of play makes new windows ready, answers their state scripts, carries out close
// actions, moves the focus and then lets 50 ms pass on the queue. The step under test moves on
// through that queue, with finished or an error as its end.
struct TabsRun {
  TabsRun()
      : f(MenuFixture::bundleFile("commands.json"), MenuFixture::bundleFile("menu-order.json"),
          {"zorla", "--integration-smoke-test"}) {
    f.launch();
    // The step runs on its own here, not inside the whole run.
    f.run->hooks().smokeStage = 1;
    // The stage is set before the window reports ready, so that this message does not start the
    // whole run.
    f.makeReady(f.window(), StudioFixture::state("native-integration", "Integration"));
    w1 = f.studio->documents().front();
  }

  // Plays everything outside the application until the step has finished
  // or `limit` 50 ms turns have passed.
  void play(int limit = 2000) {
    // The default limit is 2000 turns of 50 ms, so 100 seconds of the queue's time, and an error
    // ends the loop at once.
    for (int turn = 0; turn < limit && !finished && f.app.errors.empty(); ++turn) {
      // A copy of the list, because closing or opening a window during the turn may change the
      // studio's own. Its shared pointers also keep a window alive until the turn is over.
      auto windows = f.studio->documents();
      for (const auto& w : windows) {
        if (!w->ready() && !w->isClosed()) f.makeReady(*w, StudioFixture::state("new-" + w->session().sessionId,
                                                                                   "Untitled", newDirty));
        auto& calls = f.webOf(*w).calls();
        // Just the state script is answered; other calls stay queued on the window.
        for (auto it = calls.begin(); it != calls.end();) {
          if (it->body != kStateScript) {
            ++it;
            continue;
          }
          // The callback is moved out first, since erasing the call destroys it.
          auto done = std::move(it->done);
          it = calls.erase(it);
          done(std::optional<json::Value>(StudioFixture::state("new-" + w->session().sessionId, "Untitled", newDirty)));
        }
      }
      for (auto it = f.actions.calls.begin(); it != f.actions.calls.end();) {
        if (it->action != "close") {
          ++it;
          continue;
        }
        // The action names a window port and not a document, so the pointer is saved before the
        // erase and then matched against the turn's windows to find the one to close.
        const WindowPort* port = it->window;
        it = f.actions.calls.erase(it);
        for (const auto& w : windows) {
          if (&w->window() == port) f.portOf(*w).userClose();
        }
      }
      // The focus moves before time does, so work that runs in this turn already finds the new key
      // window.
      focusLastPresented();
      f.queue.advance(std::chrono::milliseconds(50));
    }
  }

  // Picks the visible window with the latest presentedAt and does nothing if that window already
  // has the focus or its value is 0.
  void focusLastPresented() {
    DocumentWindow* front = nullptr;
    for (const auto& w : f.studio->documents()) {
      auto& port = f.portOf(*w);
      if (port.isVisible() && (!front || port.presentedAt() > f.portOf(*front).presentedAt())) front = w.get();
    }
    if (!front || f.studio->isKey(*front) || f.portOf(*front).presentedAt() == 0) return;
    // The old key window gives up the focus first, so two windows are not key at the same time.
    for (const auto& w : f.studio->documents()) {
      if (f.studio->isKey(*w)) f.portOf(*w).resignKey();
    }
    f.portOf(*front).becomeKey();
  }

  MenuFixture f;
  std::shared_ptr<DocumentWindow> w1;
  // Goes into both the ready message and the later state answers, so a new page tells the same
  // story throughout.
  bool newDirty = false;
  bool finished = false;
};

TEST(IntegrationTabsTest, windowsGroupFollowTheWindowMenuAndRegroupFromTheirSessions) {
  TabsRun run;
  run.f.run->integrationTabs(run.w1, [&] { run.finished = true; });
  run.play();
  EXPECT_EQ(run.f.app.errors, "");
  EXPECT_TRUE(run.finished);
  EXPECT_EQ(run.f.run->hooks().smokeChecks,
            (std::vector<std::string>{"document windows share a tabbing identity",
                                      "two document windows join one native tab group",
                                      "menu commands target the selected tab",
                                      "Show Next Tab moves key focus between document tabs",
                                      "Move Tab to New Window detaches one document",
                                      "Merge All Windows gathers document windows into tabs",
                                      "closing one tab keeps its sibling document open",
                                      "tab membership is captured in window sessions",
                                      "tab membership roundtrips through the saved session record",
                                      "restored sessions regroup into their tab group"}));
  // The documents the step opened have to be gone again, leaving the first window as it was found.
  ASSERT_EQ(run.f.studio->documents().size(), 1u);
  EXPECT_EQ(run.f.studio->documents().front(), run.w1);
  EXPECT_TRUE(run.w1->window().isVisible());
  // The group is named by the first tab's session, which is W1's.
  EXPECT_EQ(run.w1->session().tabGroup, run.w1->session().sessionId);
}

// Every state answer reports unsaved changes, so the tab does not close and the step's own wait
// for it runs out. That wait has to end within the time play allows, or no error would be there to
// compare.
TEST(IntegrationTabsTest, aNewDocumentThatReportsUnsavedChangesHoldsTheTabOpen) {
  TabsRun run;
  run.newDirty = true;
  run.f.run->integrationTabs(run.w1, [&] { run.finished = true; });
  run.play();
  EXPECT_EQ(run.f.app.errors, "Native smoke failed: Timed out: tab closed\n");
  EXPECT_FALSE(run.finished);
}

}  // namespace
}  // namespace zorla
