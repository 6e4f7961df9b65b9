// Tab groups across launches, and the tab commands of the Window and View
// menus.
#include "main/tabs/StudioTabs.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace zorla {

void StudioTabs::captureTabGroups() {
  TabGroups& tabs = host_.tabGroups();
  for (WindowPort* window : host_.tabWindows()) {
    auto tabbed = tabs.tabbedWindows(*window);
    std::optional<std::string> group;
    // A group is named by the session of the window in its first tab.
    if (tabbed && tabbed->size() >= 2) group = host_.sessionId(*tabbed->front());
    host_.setTabGroup(*window, std::move(group));
  }
}

void StudioTabs::arrangeRestoredTabs() {
  // Groups in the order their first member was restored; members in
  // window order.
  std::vector<std::pair<std::string, std::vector<WindowPort*>>> groups;
  for (WindowPort* window : host_.tabWindows()) {
    auto name = host_.tabGroup(*window);
    if (!name) continue;
    auto found = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == *name; });
    if (found == groups.end()) {
      groups.emplace_back(*name, std::vector<WindowPort*>{});
      found = std::prev(groups.end());
    }
    found->second.push_back(window);
  }
  TabGroups& tabs = host_.tabGroups();
  for (const auto& [name, members] : groups) {
    for (std::size_t i = 1; i < members.size(); ++i) {
      tabs.addTabbedWindow(*members.front(), *members[i], TabGroups::Order::above);
    }
  }
}

void StudioTabs::selectNextTab(WindowPort& window) { host_.tabGroups().selectNext(window); }

void StudioTabs::selectPreviousTab(WindowPort& window) { host_.tabGroups().selectPrevious(window); }

void StudioTabs::moveTabToNewWindow(WindowPort& window) {
  host_.tabGroups().moveTabToNewWindow(window);
  host_.persistSessions();
  host_.menuInputsChanged();
}

void StudioTabs::mergeAllWindows(WindowPort& key) {
  host_.tabGroups().mergeAllWindows(key);
  host_.persistSessions();
  host_.menuInputsChanged();
}

void StudioTabs::toggleTabBar() {
  TabGroups& tabs = host_.tabGroups();
  tabs.setShowsTabBar(!tabs.showsTabBar());
  host_.menuInputsChanged();
}

}  // namespace zorla
