/*
 * Keeps the registered windows in opening order and the tab groups made from them, and pushes a
 * fresh tab strip to each window a change affects. Regrouping goes through leave, which hands on
 * the selection and dissolves groups that become too small, and then refresh rebuilds the strips.
 * Clicks come back through the strip's callbacks into select or requestClose_. Windows are held as
 * plain pointers, so closed must be called while the window is still alive.
 */
#include "main/tabs/TabGroups.h"

#include <algorithm>
#include <iterator>

namespace zorla {

// A second call for the same window has no effect, which lets the grouping methods register their
// arguments freely.
void TabGroups::opened(WindowPort& window) {
  if (std::find(windows_.begin(), windows_.end(), &window) != windows_.end()) return;
  windows_.push_back(&window);
  refresh(window);
}

void TabGroups::closed(WindowPort& window) {
  leave(window, true);
  std::erase(windows_, &window);
}

// Null means the window stands alone. Groups live in a std::list, so the pointer stays valid until
// that very group is removed.
TabGroups::Group* TabGroups::groupOf(const WindowPort& window) {
  for (auto& group : groups_) {
    if (std::find(group.members.begin(), group.members.end(), &window) != group.members.end()) return &group;
  }
  return nullptr;
}

const TabGroups::Group* TabGroups::groupOf(const WindowPort& window) const {
  return const_cast<TabGroups*>(this)->groupOf(window);
}

// The successor is picked before the erase, while the index still fits. In A, B, C a selected B
// hands over to C, and a selected C to B. With showNext false the selection moves on without
// showing the successor, as a merge needs because it hides the windows it gathers.
void TabGroups::leave(WindowPort& window, bool showNext) {
  Group* group = groupOf(window);
  if (!group) return;
  auto& members = group->members;
  auto at = std::find(members.begin(), members.end(), &window);
  std::size_t index = static_cast<std::size_t>(at - members.begin());
  if (group->selected == &window) {
    // The right neighbour takes over, else the left one.
    WindowPort* next = index + 1 < members.size() ? members[index + 1] : (index > 0 ? members[index - 1] : nullptr);
    group->selected = next;
    if (next && showNext) {
      next->setFrame(window.frame());
      next->present();
    }
  }
  members.erase(at);
  if (members.size() <= 1) {
    // A group of one is no group: its last window stands on its own.
    WindowPort* last = members.empty() ? nullptr : members.front();
    // This destroys the group, so `group` and `members` must not be used afterwards. The last
    // window is refreshed only now, when it already counts as standing alone.
    groups_.remove_if([group](const Group& g) { return &g == group; });
    if (last) refresh(*last);
  } else {
    refresh(*group);
  }
  refresh(window);
}

void TabGroups::addTabbedWindow(WindowPort& to, WindowPort& added, Order order) {
  if (&to == &added) return;
  opened(to);
  opened(added);
  leave(added, true);
  // Looked up only after leave: if both windows shared a group of two, leave has just dissolved it
  // and an earlier pointer would dangle.
  Group* group = groupOf(to);
  if (!group) {
    groups_.push_back(Group{{&to}, &to});
    group = &groups_.back();
  }
  auto& members = group->members;
  auto at = std::find(members.begin(), members.end(), &to);
  // Adding X at B in A, B, C gives A, B, X, C for above and A, X, B, C for below.
  members.insert(order == Order::above ? std::next(at) : at, &added);
  added.setFrame(group->selected->frame());
  if (group->selected != &added) added.hide();
  refresh(*group);
}

std::optional<std::vector<WindowPort*>> TabGroups::tabbedWindows(const WindowPort& window) const {
  const Group* group = groupOf(window);
  if (!group) return std::nullopt;
  return group->members;
}

void TabGroups::select(WindowPort& window) {
  Group* group = groupOf(window);
  if (!group || group->selected == &window) return;
  WindowPort* shown = group->selected;
  group->selected = &window;
  window.setFrame(shown->frame());
  // The new tab comes up before the old one goes, so the group never
  // leaves the screen and the focus stays with it.
  window.present();
  shown->hide();
  refresh(*group);
}

// `window` only names the group; the step starts from the selected tab. Adding count keeps the
// remainder from going negative: from index 0 of 3, a step of -1 gives (0 - 1 + 3) % 3 = 2.
void TabGroups::step(const WindowPort& window, int by) {
  Group* group = groupOf(window);
  if (!group) return;
  auto& members = group->members;
  auto at = std::find(members.begin(), members.end(), group->selected);
  auto count = static_cast<long>(members.size());
  long index = ((at - members.begin()) + by + count) % count;
  select(*members[static_cast<std::size_t>(index)]);
}

void TabGroups::selectNext(const WindowPort& window) { step(window, 1); }

void TabGroups::selectPrevious(const WindowPort& window) { step(window, -1); }

void TabGroups::moveTabToNewWindow(WindowPort& window) {
  Group* group = groupOf(window);
  if (!group) return;
  // Read before leave, which may destroy the group or change its selection.
  WindowFrame frame = group->selected->frame();
  leave(window, true);
  window.setFrame(frame.offset(kCascade).constrainedTo(window.screens()));
  window.present();
}

void TabGroups::mergeAllWindows(WindowPort& key) {
  opened(key);
  Group* group = groupOf(key);
  if (!group) {
    groups_.push_back(Group{{&key}, &key});
    group = &groups_.back();
  }
  group->selected = &key;
  WindowFrame frame = key.frame();
  // Members already in the group keep their places and the others are appended. Windows opened as
  // X, K, M, Y with K and M grouped end as K, M, X, Y. Leaving may dissolve other groups, but the
  // pointer to this one stays valid.
  for (WindowPort* window : windows_) {
    if (std::find(group->members.begin(), group->members.end(), window) != group->members.end()) continue;
    leave(*window, false);
    group->members.push_back(window);
    window->setFrame(frame);
    window->hide();
  }
  refresh(*group);
}

void TabGroups::frameChanged(WindowPort& window) {
  Group* group = groupOf(window);
  // Changes of hidden members are ignored, so the frames set below cannot start another round.
  if (!group || group->selected != &window) return;
  WindowFrame frame = window.frame();
  for (WindowPort* member : group->members) {
    if (member != &window) member->setFrame(frame);
  }
}

void TabGroups::titleChanged(WindowPort& window) {
  // Each member's strip lists the whole group, so one title touches all of them.
  if (const Group* group = groupOf(window)) return refresh(*group);
  refresh(window);
}

void TabGroups::setShowsTabBar(bool shows) {
  if (shows == showTabBar_) return;
  showTabBar_ = shows;
  for (WindowPort* window : windows_) refresh(*window);
}

bool TabGroups::showsStrip(const WindowPort& window) const { return showTabBar_ || groupOf(window) != nullptr; }

void TabGroups::refresh(const Group& group) {
  for (WindowPort* member : group.members) refresh(*member);
}

void TabGroups::refresh(WindowPort& window) {
  if (!showsStrip(window)) return window.setTabStrip(std::nullopt);
  TabStrip strip;
  const Group* group = groupOf(window);
  std::vector<WindowPort*> members = group ? group->members : std::vector<WindowPort*>{&window};
  for (std::size_t i = 0; i < members.size(); ++i) {
    strip.tabs.push_back(TabStrip::Tab{members[i]->title(), members[i]->edited()});
    if (members[i] == (group ? group->selected : &window)) strip.selected = i;
  }
  // The strip's window may have moved to another group by the time of a
  // click: look the tab up then, by the window that shows the strip.
  WindowPort* owner = &window;
  // The callbacks keep plain pointers to this object and to the window, so a strip must not be
  // used after either is gone.
  strip.select = [this, owner](std::size_t index) {
    auto now = tabbedWindows(*owner);
    if (now && index < now->size()) select(*(*now)[index]);
  };
  strip.close = [this, owner](std::size_t index) {
    auto now = tabbedWindows(*owner);
    // A window without a group shows itself as the single tab, so only index 0 is valid there; an
    // index past the end of a group is ignored.
    WindowPort* target = now ? (index < now->size() ? (*now)[index] : nullptr) : (index == 0 ? owner : nullptr);
    if (!target) return;
    // Its question is asked on the tab that is shown.
    select(*target);
    if (requestClose_) requestClose_(*target);
  };
  window.setTabStrip(std::move(strip));
}

}  // namespace zorla
