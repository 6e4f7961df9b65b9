// Tab groups across launches, and the tab commands of the Window and View
// menus.
#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

void Studio::captureTabGroups() {
  for (const auto& window : documents_) {
    auto tabbed = tabs_.tabbedWindows(window->window());
    std::optional<std::string> group;
    if (tabbed && tabbed->size() >= 2) {
      // A group is named by the session of the window in its first tab.
      for (const auto& first : documents_) {
        if (&first->window() == tabbed->front()) {
          group = first->session().sessionId;
          break;
        }
      }
    }
    WindowSession session = window->session();
    session.tabGroup = std::move(group);
    window->setSession(std::move(session));
  }
}

void Studio::arrangeRestoredTabs() {
  // Groups in the order their first member was restored; members in
  // window order.
  std::vector<std::pair<std::string, std::vector<DocumentWindow*>>> groups;
  for (const auto& window : documents_) {
    const auto& name = window->session().tabGroup;
    if (!name) continue;
    auto found = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == *name; });
    if (found == groups.end()) {
      groups.emplace_back(*name, std::vector<DocumentWindow*>{});
      found = std::prev(groups.end());
    }
    found->second.push_back(window.get());
  }
  for (const auto& [name, members] : groups) {
    for (std::size_t i = 1; i < members.size(); ++i) {
      tabs_.addTabbedWindow(members.front()->window(), members[i]->window(), TabGroups::Order::above);
    }
  }
}

void Studio::selectNextTab(DocumentWindow& window) { tabs_.selectNext(window.window()); }

void Studio::selectPreviousTab(DocumentWindow& window) { tabs_.selectPrevious(window.window()); }

void Studio::moveTabToNewWindow(DocumentWindow& window) {
  tabs_.moveTabToNewWindow(window.window());
  persistSessions();
  menuInputsChanged();
}

void Studio::mergeAllWindows(DocumentWindow& key) {
  tabs_.mergeAllWindows(key.window());
  persistSessions();
  menuInputsChanged();
}

void Studio::toggleTabBar() {
  tabs_.setShowsTabBar(!tabs_.showsTabBar());
  menuInputsChanged();
}

}  // namespace zorla
