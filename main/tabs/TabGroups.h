#pragma once
// Document windows gathered as tabs. The desktop has no window tabs, so this
// is our own layer over separate windows: ordered groups, one selected member
// each, shown at the group's frame; the other members are hidden windows
// waiting at the same frame. Every window opened is registered here and
// removed when it closes. Main thread only.
#include <cstddef>
#include <functional>
#include <list>
#include <optional>
#include <vector>

#include "main/ports/WindowPort.h"

namespace zorla {

class TabGroups {
 public:
  // Where an added tab goes: right after the receiver's tab (above), or
  // right before it (below).
  enum class Order { above, below };
  static constexpr double kCascade = 24;

  // `requestClose` asks a window to close as its close button would (the
  // close question included); the tab strips' close buttons use it.
  explicit TabGroups(std::function<void(WindowPort&)> requestClose) : requestClose_(std::move(requestClose)) {}
  TabGroups(const TabGroups&) = delete;
  TabGroups& operator=(const TabGroups&) = delete;

  void opened(WindowPort& window);
  // The window is closing: a selected tab hands over to its right neighbour,
  // else its left one; a group left with one window dissolves.
  void closed(WindowPort& window);

  // Puts `added` into `to`'s group (made when `to` is on its own), taking it
  // out of any group it was in. The selection stays; `added` waits hidden at
  // the group's frame unless it is the selected one.
  void addTabbedWindow(WindowPort& to, WindowPort& added, Order order = Order::above);
  // The window's group in tab order; absent for a window on its own.
  std::optional<std::vector<WindowPort*>> tabbedWindows(const WindowPort& window) const;
  // Shows `window` at its group's frame, makes it key and hides the member
  // shown before; a window on its own or already selected is left alone.
  void select(WindowPort& window);
  // The tab after (before) the selected one of `window`'s group, wrapping.
  void selectNext(const WindowPort& window);
  void selectPrevious(const WindowPort& window);
  // Takes `window` out of its group and shows it on its own one cascade step
  // from the group's frame, as the key window.
  void moveTabToNewWindow(WindowPort& window);
  // Every open window joins `key`'s group, in opening order; `key` stays
  // selected.
  void mergeAllWindows(WindowPort& key);
  // The shown member moved or resized: the hidden ones follow.
  void frameChanged(WindowPort& window);
  // A member's title or edited mark changed: the strips show it.
  void titleChanged(WindowPort& window);

  // The strip shows for groups of two or more and, while the tab bar is
  // asked for, for every window.
  bool showsTabBar() const { return showTabBar_; }
  void setShowsTabBar(bool shows);
  bool showsStrip(const WindowPort& window) const;

 private:
  struct Group {
    std::vector<WindowPort*> members;
    WindowPort* selected = nullptr;
  };
  Group* groupOf(const WindowPort& window);
  const Group* groupOf(const WindowPort& window) const;
  // Takes `window` out of its group, handing the selection on when it was
  // the selected one; dissolves a group left with one member.
  void leave(WindowPort& window, bool showNext);
  void step(const WindowPort& window, int by);
  void refresh(WindowPort& window);
  void refresh(const Group& group);

  std::function<void(WindowPort&)> requestClose_;
  std::vector<WindowPort*> windows_;
  std::list<Group> groups_;
  bool showTabBar_ = false;
};

}  // namespace zorla
