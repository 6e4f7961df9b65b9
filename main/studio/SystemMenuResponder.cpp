/*
 * Decides whether each system menu item is enabled and what runs when it is chosen. Both methods
 * compare the item's action string with the selector constants and ask the studio for its windows
 * at that moment, so performMenuAction tests again for a missing window or service instead of
 * relying on an earlier validateMenuItem. Window list items carry a weak reference that is matched
 * against the open documents, while single-window commands use the active window.
 */
#include "main/studio/SystemMenuResponder.h"

#include <memory>
#include <string>
#include <vector>

#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

// The open window an item of the window list stands for.
std::shared_ptr<DocumentWindow> listedWindow(Studio& studio, const MenuItem& item) {
  // An item holding anything but a weak reference gives null here, and so does one whose window is
  // already destroyed.
  const auto* ref = std::get_if<std::weak_ptr<void>>(&item.representedObject);
  auto target = ref ? ref->lock() : nullptr;
  if (!target) return nullptr;
  // The reference carries no type, so it is matched by address; the result is a typed pointer
  // without a cast, and closed windows are passed over.
  for (const auto& w : studio.documents()) {
    if (w.get() == target.get() && !w->isClosed()) return w;
  }
  return nullptr;
}

bool isTabAction(std::string_view action) {
  using R = SystemMenuResponder;
  return action == R::kPreviousTab || action == R::kNextTab || action == R::kMoveTab || action == R::kMergeWindows ||
         action == R::kToggleTabBar;
}

// Two or more open windows that are not all tabs of one group.
bool canMerge(Studio& studio) {
  std::vector<DocumentWindow*> open;
  for (const auto& w : studio.documents()) {
    if (!w->isClosed()) open.push_back(w.get());
  }
  if (open.size() < 2) return false;
  // The first window's group is enough to decide. With three windows open, a group of two gives 2
  // != 3 and merging is offered; a group of three leaves nothing to merge.
  auto tabbed = studio.tabs().tabbedWindows(open.front()->window());
  return !tabbed || tabbed->size() != open.size();
}

// These need both the systemActions service and an active window; validation and dispatch share
// this test.
bool actsOnActiveWindow(std::string_view action) {
  using R = SystemMenuResponder;
  return action == R::kMinimize || action == R::kZoom || action == R::kToggleFullScreen || action == R::kClose;
}

}  // namespace

bool SystemMenuResponder::validateMenuItem(MenuItem& item) {
  const std::string_view action = item.action;
  SystemActions* actions = studio_.services().systemActions;
  if (action == kTerminate || action == kShowAll || action == kBringAllToFront) return true;
  if (action == kHide) return actions != nullptr;
  if (actsOnActiveWindow(action)) return actions && studio_.active();
  if (action == kShowWindow) {
    auto window = listedWindow(studio_, item);
    // The state is rewritten on every validation, so the mark leaves a window that is no longer
    // key.
    item.state = window && studio_.isKey(*window) ? 1 : 0;
    return window != nullptr;
  }
  if (isTabAction(action)) {
    auto window = studio_.active();
    if (action == kToggleTabBar) {
      item.state = window && studio_.tabs().showsStrip(window->window()) ? 1 : 0;
      return window != nullptr;
    }
    if (action == kMergeWindows) return canMerge(studio_);
    // No active window and a window without a group both end as an empty optional, which disables
    // the item.
    auto tabbed = window ? studio_.tabs().tabbedWindows(window->window()) : std::nullopt;
    return tabbed && tabbed->size() >= 2;
  }
  if (action == kCharacterPalette) return actions && studio_.active();
  // Hiding other applications has nothing to run it on this desktop.
  return false;
}

void SystemMenuResponder::performMenuAction(const MenuItem& item) {
  const std::string_view action = item.action;
  SystemActions* actions = studio_.services().systemActions;
  if (action == kTerminate) return studio_.terminate();
  if (action == kShowAll || action == kBringAllToFront) {
    // Every window comes forward; the active one ends on top and keeps the focus.
    auto active = studio_.active();
    // A local copy, so the loop does not depend on the studio's own list while windows come
    // forward.
    auto windows = studio_.documents();
    for (const auto& w : windows) {
      if (w != active && !w->isClosed()) w->window().present();
    }
    if (active) active->window().present();
    return;
  }
  if (action == kShowWindow) {
    if (auto window = listedWindow(studio_, item)) window->window().present();
    return;
  }
  if (isTabAction(action)) {
    if (action == kToggleTabBar) return studio_.tabActions().toggleTabBar();
    auto window = studio_.active();
    if (!window) return;
    if (action == kPreviousTab) return studio_.tabActions().selectPreviousTab(window->window());
    if (action == kNextTab) return studio_.tabActions().selectNextTab(window->window());
    if (action == kMoveTab) return studio_.tabActions().moveTabToNewWindow(window->window());
    if (action == kMergeWindows) return studio_.tabActions().mergeAllWindows(window->window());
    return;
  }
  // Everything below goes through the desktop's window actions; without them the command does
  // nothing.
  if (!actions) return;
  // Hiding is done by minimizing each open window in turn.
  if (action == kHide) {
    auto windows = studio_.documents();
    for (const auto& w : windows) {
      if (!w->isClosed()) actions->minimize(w->window());
    }
    return;
  }
  auto window = studio_.active();
  if (window && action == kCharacterPalette) {
    // The pick goes to whatever field has the page's focus, as typing would.
    std::weak_ptr<DocumentWindow> held = window;
    // The callback may run after the window has closed, so it holds the window weakly and drops
    // the pick in that case.
    return actions->showCharacterPalette(window->window(), [held](const std::string& text) {
      if (auto w = held.lock(); w && !w->isClosed()) w->web().executeEditingCommand("InsertText", text);
    });
  }
  if (!window || !actsOnActiveWindow(action)) return;
  if (action == kMinimize) return actions->minimize(window->window());
  if (action == kZoom) return actions->toggleZoom(window->window());
  if (action == kToggleFullScreen) return actions->toggleFullScreen(window->window());
  if (action == kClose) return actions->requestClose(window->window());
}

}  // namespace zorla
