// Window tab groups over fake windows: where tabs go, which one shows, and
// what closing, moving out and merging do to a group.
#include "main/tabs/TabGroups.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "tests/fakes/FakeWindowPort.h"

namespace zorla {
namespace {

const std::vector<WindowFrame> kScreens{{0, 0, 1920, 1200}};

struct Desk {
  explicit Desk(int count) {
    for (int i = 0; i < count; ++i) {
      windows.emplace_back(WindowFrame{100.0 + 10 * i, 100, 800, 600}, kScreens);
      windows.back().setTitle(std::string(1, char('A' + i)));
      windows.back().show();
      tabs.opened(windows.back());
    }
  }
  FakeWindowPort& operator[](int i) { return windows[static_cast<std::size_t>(i)]; }
  // The titles of `window`'s group in tab order; "" for a window on its own.
  std::string order(int i) {
    auto tabbed = tabs.tabbedWindows((*this)[i]);
    std::string out;
    if (tabbed) {
      for (auto* w : *tabbed) out += w->title();
    }
    return out;
  }
  // The titles of the windows shown.
  std::string shown() {
    std::string out;
    for (auto& w : windows) {
      if (w.isVisible()) out += w.title();
    }
    return out;
  }

  std::vector<std::string> closeRequests;
  TabGroups tabs{[this](WindowPort& w) { closeRequests.push_back(w.title()); }};
  std::deque<FakeWindowPort> windows;
};

TEST(TabGroupsTest, addedTabsGoRightAfterTheReceiverAndWaitHiddenAtItsFrame) {
  Desk d(4);
  d.tabs.addTabbedWindow(d[0], d[1]);
  d.tabs.addTabbedWindow(d[0], d[2]);
  EXPECT_EQ(d.order(0), "ACB");
  d.tabs.addTabbedWindow(d[1], d[3], TabGroups::Order::below);
  EXPECT_EQ(d.order(3), "ACDB");
  // The receiver's tab stays selected; the others wait at its frame.
  EXPECT_EQ(d.shown(), "A");
  EXPECT_EQ(d[2].frame(), d[0].frame());
  EXPECT_EQ(d[0].tabStrip()->tabs.size(), 4u);
  EXPECT_EQ(d[0].tabStrip()->selected, 0u);
}

TEST(TabGroupsTest, aWindowOnItsOwnHasNoGroupAndNoStripUnlessTheTabBarIsAskedFor) {
  Desk d(2);
  EXPECT_FALSE(d.tabs.tabbedWindows(d[0]));
  EXPECT_FALSE(d[0].tabStrip());
  d.tabs.setShowsTabBar(true);
  ASSERT_TRUE(d[0].tabStrip());
  EXPECT_EQ(d[0].tabStrip()->tabs.size(), 1u);
  d.tabs.setShowsTabBar(false);
  EXPECT_FALSE(d[1].tabStrip());
}

TEST(TabGroupsTest, nextAndPreviousWrapAndShowTheSelectedTabAtTheGroupFrame) {
  Desk d(3);
  d.tabs.addTabbedWindow(d[0], d[1]);
  d.tabs.addTabbedWindow(d[1], d[2]);
  ASSERT_EQ(d.order(0), "ABC");
  struct Step {
    bool next;
    const char* shown;
  };
  for (Step s : {Step{true, "B"}, Step{true, "C"}, Step{true, "A"}, Step{false, "C"}, Step{false, "B"}}) {
    if (s.next) {
      d.tabs.selectNext(d[0]);
    } else {
      d.tabs.selectPrevious(d[0]);
    }
    EXPECT_EQ(d.shown(), s.shown);
  }
  // The shown tab was made key, at the frame the group had.
  EXPECT_GT(d[1].presented(), 0);
  EXPECT_EQ(d[1].frame(), (WindowFrame{100, 100, 800, 600}));
}

TEST(TabGroupsTest, closingTheSelectedTabShowsItsRightNeighbourElseItsLeftAndAGroupOfOneDissolves) {
  Desk d(3);
  d.tabs.addTabbedWindow(d[0], d[1]);
  d.tabs.addTabbedWindow(d[1], d[2]);
  d.tabs.select(d[1]);
  d[1].hide();
  d.tabs.closed(d[1]);
  EXPECT_EQ(d.order(0), "AC");
  EXPECT_EQ(d.shown(), "C");
  d[2].hide();
  d.tabs.closed(d[2]);
  EXPECT_EQ(d.shown(), "A");
  EXPECT_FALSE(d.tabs.tabbedWindows(d[0]));
  EXPECT_FALSE(d[0].tabStrip());
}

TEST(TabGroupsTest, aTabMovedToANewWindowStandsAloneOneCascadeStepAwayAsKey) {
  Desk d(3);
  d.tabs.addTabbedWindow(d[0], d[1]);
  d.tabs.addTabbedWindow(d[1], d[2]);
  d.tabs.moveTabToNewWindow(d[2]);
  EXPECT_FALSE(d.tabs.tabbedWindows(d[2]));
  EXPECT_EQ(d.order(0), "AB");
  EXPECT_EQ(d.shown(), "AC");
  EXPECT_EQ(d[2].frame(), d[0].frame().offset(TabGroups::kCascade));
  EXPECT_GT(d[2].presented(), 0);
  // Moving the selected one of two out leaves two windows on their own.
  d.tabs.moveTabToNewWindow(d[0]);
  EXPECT_FALSE(d.tabs.tabbedWindows(d[1]));
  EXPECT_EQ(d.shown(), "ABC");
}

TEST(TabGroupsTest, mergeGathersEveryWindowIntoTheKeyWindowsGroupWhichStaysSelected) {
  Desk d(4);
  d.tabs.addTabbedWindow(d[2], d[3]);
  d.tabs.mergeAllWindows(d[1]);
  EXPECT_EQ(d.order(1), "BACD");
  EXPECT_EQ(d.shown(), "B");
  EXPECT_EQ(d[3].frame(), d[1].frame());
}

TEST(TabGroupsTest, theShownTabsMovesCarryTheHiddenOnesAlong) {
  Desk d(2);
  d.tabs.addTabbedWindow(d[0], d[1]);
  d[0].userMove({300, 200, 900, 700});
  d.tabs.frameChanged(d[0]);
  EXPECT_EQ(d[1].frame(), (WindowFrame{300, 200, 900, 700}));
}

TEST(TabGroupsTest, stripClicksSelectAndCloseTheirTabThroughTheCloseQuestion) {
  Desk d(3);
  d.tabs.addTabbedWindow(d[0], d[1]);
  d.tabs.addTabbedWindow(d[1], d[2]);
  d[0].setTitle("Renamed");
  d[0].setEdited(true);
  d.tabs.titleChanged(d[0]);
  ASSERT_TRUE(d[0].tabStrip());
  EXPECT_EQ(d[0].tabStrip()->tabs[0].title, "Renamed");
  EXPECT_TRUE(d[0].tabStrip()->tabs[0].edited);
  auto strip = *d[0].tabStrip();
  strip.select(2);
  EXPECT_EQ(d.shown(), "C");
  strip.close(1);
  // The tab to close comes forward for its question; closing is the question's to do.
  EXPECT_EQ(d.shown(), "B");
  EXPECT_EQ(d.closeRequests, std::vector<std::string>{"B"});
  EXPECT_EQ(d.order(0), "RenamedBC");
}

}  // namespace
}  // namespace zorla
