// Integration step 12: document windows gather as tabs of one group, the
// Window menu's tab commands act on them, closing one tab keeps its sibling,
// and tab groups survive the trip through saved sessions and come back
// together.
#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/bridge/Bootstrap.h"
#include "main/selftest/SelfTestRun.h"
#include "main/selftest/SmokeFlow.h"
#include "main/studio/SystemMenuResponder.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

using WindowPtr = std::shared_ptr<DocumentWindow>;
using Next = std::function<void()>;

// What the steps share: the windows, held weakly so a window that went
// away ends the run instead of keeping it alive.
struct TabRun {
  std::weak_ptr<SelfTestRun> studio;
  std::weak_ptr<DocumentWindow> w1;
  std::weak_ptr<DocumentWindow> w2;
  std::weak_ptr<DocumentWindow> b;
  std::weak_ptr<DocumentWindow> c;
  std::optional<std::string> group;
  Next next;
};
using Run = std::shared_ptr<TabRun>;

std::size_t tabCount(SelfTestRun& studio, const DocumentWindow& window) {
  auto tabbed = studio.app().tabs().tabbedWindows(window.window());
  return tabbed ? tabbed->size() : 0;
}

bool listsTab(SelfTestRun& studio, const DocumentWindow& window, const DocumentWindow& tab) {
  auto tabbed = studio.app().tabs().tabbedWindows(window.window());
  return tabbed && std::find(tabbed->begin(), tabbed->end(), &tab.window()) != tabbed->end();
}

// The Window menu's item for `action`, performed along the menu's responder
// chain as the menu would send it, without validating it first.
void sendWindowAction(SelfTestRun& studio, std::string_view action) {
  auto menu = studio.integrationMenu("Window");
  if (!menu) return;
  const auto& items = menu->items();
  auto found = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item->action == action; });
  if (found == items.end()) return studio.smokeFail("menu item " + std::string(action));
  menu->performActionForItemAt(static_cast<std::size_t>(found - items.begin()));
}

// Runs `then` while the SelfTestRun and every named window are still there;
// otherwise the run ends.
template <typename Then>
Next resume(const Run& run, Then then) {
  return smokeflow::whileRunning(run->studio, [run, then = std::move(then)](SelfTestRun& studio) { then(studio); });
}

WindowPtr need(SelfTestRun& studio, const std::weak_ptr<DocumentWindow>& weak) {
  auto window = weak.lock();
  if (!window || window->isClosed()) studio.smokeFail("Integration window closed");
  return window && !window->isClosed() ? window : nullptr;
}

// Each poll brings the application and `window` forward again, so another
// application taking the focus meanwhile does not fail the wait.
void untilKey(SelfTestRun& studio, const Run& run, std::weak_ptr<DocumentWindow> weak, std::string label, Next then) {
  studio.until(std::move(label), [run, weak] {
    auto s = run->studio.lock();
    auto window = weak.lock();
    if (!s || !window || window->isClosed()) return false;
    s->app().services().app.activate();
    window->window().present();
    return s->app().isKey(*window);
  }, std::move(then));
}

// Whether `pick`'s window of the run is the key window now.
bool isKeyNow(const Run& run, const std::weak_ptr<DocumentWindow>& pick) {
  auto s = run->studio.lock();
  auto window = pick.lock();
  return s && window && s->app().isKey(*window);
}

// The number of tabs `pick`'s window of the run lists (0 outside a group).
std::size_t tabsOf(const Run& run, const std::weak_ptr<DocumentWindow>& pick) {
  auto s = run->studio.lock();
  auto window = pick.lock();
  return s && window ? tabCount(*s, *window) : 0;
}

// Whether exactly `count` document windows are open.
bool openCount(const Run& run, std::size_t count) {
  auto s = run->studio.lock();
  return s && s->app().documents().size() == count;
}

void tabsSecondReady(const Run& run, const WindowPtr& w2);
void tabsDetach(const Run& run);
void tabsMerge(const Run& run);
void tabsClose(const Run& run);
void restoreArrange(const Run& run);

void tabsSecondReady(const Run& run, const WindowPtr& opened) {
  auto studio = run->studio.lock();
  if (!studio) return;
  run->w2 = opened;
  auto w1 = need(*studio, run->w1);
  if (!w1) return;
  w1->window().present();
  studio->app().services().app.activate();
  if (!studio->integrationMenu("Window")) return;
  if (!studio->check(w1->window().tabbingIdentifier() == opened->window().tabbingIdentifier(),
                     "document windows share a tabbing identity")) {
    return;
  }
  studio->app().tabs().addTabbedWindow(w1->window(), opened->window(), TabGroups::Order::above);
  // One list serves as both the window's tabs and its group's windows.
  if (!studio->check(tabCount(*studio, *w1) == 2 && listsTab(*studio, *w1, *opened),
                     "two document windows join one native tab group")) {
    return;
  }
  opened->window().present();
  untilKey(*studio, run, run->w2, "second tab active", resume(run, [run](SelfTestRun& s) {
    auto second = need(s, run->w2);
    if (!second) return;
    if (!s.check(s.app().active() == second, "menu commands target the selected tab")) return;
    sendWindowAction(s, SystemMenuResponder::kNextTab);
    s.until("next tab", [run] { return isKeyNow(run, run->w1); }, resume(run, [run](SelfTestRun& t) {
      auto first = need(t, run->w1);
      if (!first || !t.check(t.app().active() == first, "Show Next Tab moves key focus between document tabs")) return;
      tabsDetach(run);
    }));
  }));
}

void tabsDetach(const Run& run) {
  auto studio = run->studio.lock();
  if (!studio) return;
  auto w2 = need(*studio, run->w2);
  if (!w2) return;
  w2->window().present();
  untilKey(*studio, run, run->w2, "second key", resume(run, [run](SelfTestRun& s) {
    sendWindowAction(s, SystemMenuResponder::kMoveTab);
    s.until("detached", [run] { return tabsOf(run, run->w2) < 2; }, resume(run, [run](SelfTestRun& t) {
      auto first = need(t, run->w1);
      auto second = need(t, run->w2);
      if (!first || !second) return;
      if (!t.check(t.app().documents().size() == 2 && !listsTab(t, *first, *second),
                   "Move Tab to New Window detaches one document")) {
        return;
      }
      tabsMerge(run);
    }));
  }));
}

void tabsMerge(const Run& run) {
  auto studio = run->studio.lock();
  if (!studio) return;
  sendWindowAction(*studio, SystemMenuResponder::kMergeWindows);
  studio->until("merged", [run] { return tabsOf(run, run->w1) == 2; }, resume(run, [run](SelfTestRun& s) {
    if (!s.check(true, "Merge All Windows gathers document windows into tabs")) return;
    tabsClose(run);
  }));
}

void tabsClose(const Run& run) {
  auto studio = run->studio.lock();
  if (!studio) return;
  auto w2 = need(*studio, run->w2);
  if (!w2) return;
  SystemActions* actions = studio->app().services().systemActions;
  if (!actions) return studio->smokeFail("window close is not available");
  // The close button's path: the page is asked first, and its untouched
  // new document closes without a question.
  actions->requestClose(w2->window());
  studio->until("tab closed", [run] { return openCount(run, 1); }, resume(run, [run](SelfTestRun& s) {
    auto w1 = run->w1.lock();
    const auto& docs = s.app().documents();
    if (!s.check(w1 && docs.front() == w1 && w1->window().isVisible(),
                 "closing one tab keeps its sibling document open")) {
      return;
    }
    s.integrationTabRestore(w1, std::move(run->next));
  }));
}

// A new, untouched document in a window of its own; `ready` gets it once its
// page reports ready.
void openNew(SelfTestRun& studio, std::function<void(const WindowPtr&)> ready) {
  studio.hooks().smokeReadyOverride = std::move(ready);
  studio.app().createWindow(WindowSession::fresh(), Bootstrap::newDocument("new"));
}

void restoreGroup(const Run& run) {
  auto studio = run->studio.lock();
  if (!studio) return;
  auto w1 = need(*studio, run->w1);
  auto b = need(*studio, run->b);
  auto c = need(*studio, run->c);
  if (!w1 || !b || !c) return;
  studio->app().tabs().addTabbedWindow(w1->window(), b->window(), TabGroups::Order::above);
  studio->app().tabs().addTabbedWindow(w1->window(), c->window(), TabGroups::Order::above);
  studio->app().tabActions().captureTabGroups();

  std::set<std::string> groups;
  bool everyOne = true;
  for (const auto& window : studio->app().documents()) {
    const auto& group = window->session().tabGroup;
    if (group) {
      groups.insert(*group);
    } else {
      everyOne = false;
    }
  }
  if (!studio->check(groups.size() == 1 && everyOne, "tab membership is captured in window sessions")) return;
  run->group = *groups.begin();

  const WindowSession& captured = b->session();
  auto parsed = WindowSession::fromRecord(json::Value(captured.record()));
  std::optional<std::string> roundtrip = parsed ? parsed->tabGroup : std::nullopt;
  if (!studio->check(roundtrip == captured.tabGroup, "tab membership roundtrips through the saved session record")) {
    return;
  }

  // Sent to B's and C's windows themselves, whichever window is key.
  studio->app().tabActions().moveTabToNewWindow(b->window());
  studio->app().tabActions().moveTabToNewWindow(c->window());
  studio->until("windows separated", [run] {
    auto s = run->studio.lock();
    return s && std::all_of(s->app().documents().begin(), s->app().documents().end(),
                            [&](const auto& w) { return tabCount(*s, *w) <= 1; });
  }, resume(run, [run](SelfTestRun&) { restoreArrange(run); }));
}

void restoreArrange(const Run& run) {
  auto studio = run->studio.lock();
  if (!studio) return;
  // As after a relaunch: every window's session names the one group.
  auto windows = studio->app().documents();
  for (const auto& window : windows) {
    WindowSession session = window->session();
    session.tabGroup = run->group;
    window->setSession(std::move(session));
  }
  studio->app().tabActions().arrangeRestoredTabs();
  auto w1 = need(*studio, run->w1);
  if (!w1 || !studio->check(tabCount(*studio, *w1) == 3, "restored sessions regroup into their tab group")) return;
  for (const auto& extra : {run->b.lock(), run->c.lock()}) {
    if (extra && !extra->isClosed()) extra->closeApproved();
  }
  studio->until("restored tabs closed", [run] { return openCount(run, 1); },
                resume(run, [run](SelfTestRun&) { run->next(); }));
}

}  // namespace

void SelfTestRun::integrationTabs(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next) {
  auto run = std::make_shared<TabRun>();
  run->studio = weak_from_this();
  run->w1 = window;
  run->next = std::move(next);
  openNew(*this, [run](const WindowPtr& opened) { tabsSecondReady(run, opened); });
}

void SelfTestRun::integrationTabRestore(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next) {
  auto run = std::make_shared<TabRun>();
  run->studio = weak_from_this();
  run->w1 = window;
  run->next = std::move(next);
  openNew(*this, [run](const WindowPtr& b) {
    run->b = b;
    auto studio = run->studio.lock();
    if (!studio) return;
    openNew(*studio, [run](const WindowPtr& c) {
      run->c = c;
      restoreGroup(run);
    });
  });
}

}  // namespace zorla
