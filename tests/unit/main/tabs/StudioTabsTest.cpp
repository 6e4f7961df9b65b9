// Tab groups across a relaunch (captured into the sessions, rebuilt from
// them) and the tab items of the Window and View menus.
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

// Session ids are UUIDs; the tests name them by their last letter.
std::string uuid(const std::string& letter) { return "00000000-0000-4000-8000-00000000000" + letter; }
std::string letter(const std::string& uuid) { return uuid.substr(uuid.size() - 1); }

WindowSession stored(const std::string& name, std::optional<std::string> group) {
  WindowSession s(uuid(name), "doc-" + name);
  if (group) s.tabGroup = *group == "stale" ? *group : uuid(*group);
  return s;
}

// Launches with `sessions` stored and answers the group of each restored
// window as the titles' first letters of its tabs ("" alone).
std::vector<std::string> relaunch(StudioFixture& f, const std::vector<WindowSession>& sessions) {
  json::Array records;
  for (const auto& s : sessions) records.emplace_back(s.record());
  f.defaults.stored[Studio::kSessionsKey] = records;
  f.launch();
  std::vector<std::string> groups;
  for (const auto& w : f.studio->documents()) {
    auto tabbed = f.studio->tabs().tabbedWindows(w->window());
    std::string names;
    for (auto* port : tabbed.value_or(std::vector<WindowPort*>{})) {
      for (const auto& d : f.studio->documents()) {
        if (&d->window() == port) names += letter(d->session().sessionId);
      }
    }
    groups.push_back(names);
  }
  return groups;
}

TEST(StudioTabsTest, restoredSessionsRegroupByTheirStoredGroup) {
  struct Case {
    const char* name;
    std::vector<WindowSession> sessions;
    std::vector<std::string> groups;
  };
  const Case cases[] = {
      {"three tabs and a window alone",
       {stored("A", "A"), stored("B", "A"), stored("C", "A"), stored("D", std::nullopt)},
       // Each later member goes right after the first one's tab.
       {"ACB", "ACB", "ACB", ""}},
      {"two groups", {stored("A", "A"), stored("E", "E"), stored("B", "A"), stored("F", "E")}, {"AB", "EF", "AB", "EF"}},
      {"one member of a stored group", {stored("B", "A"), stored("D", std::nullopt)}, {"", ""}},
  };
  for (const auto& c : cases) {
    StudioFixture f;
    EXPECT_EQ(relaunch(f, c.sessions), c.groups) << c.name;
  }
}

TEST(StudioTabsTest, captureNamesEachGroupByItsFirstTabsSessionAndClearsWindowsOnTheirOwn) {
  StudioFixture f;
  relaunch(f, {stored("A", std::nullopt), stored("B", std::nullopt), stored("C", std::nullopt),
               stored("D", "stale")});
  auto& tabs = f.studio->tabs();
  tabs.addTabbedWindow(f.window(0).window(), f.window(1).window());
  tabs.addTabbedWindow(f.window(1).window(), f.window(2).window());
  f.studio->tabActions().captureTabGroups();
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(f.window(i).session().tabGroup, uuid("A")) << i;
  EXPECT_EQ(f.window(3).session().tabGroup, std::nullopt);
  // A group whose first tab is moved out is named by its new first tab.
  tabs.moveTabToNewWindow(f.window(0).window());
  f.studio->tabActions().captureTabGroups();
  EXPECT_EQ(f.window(0).session().tabGroup, std::nullopt);
  EXPECT_EQ(f.window(1).session().tabGroup, uuid("B"));
  // What is stored is what was captured.
  f.studio->persistSessions();
  auto records = f.defaults.value(Studio::kSessionsKey);
  ASSERT_TRUE(records && records->is_array() && records->as_array().size() == 4);
  EXPECT_EQ(WindowSession::fromRecord(records->as_array()[2])->tabGroup, uuid("B"));
}

TEST(StudioTabsTest, tabItemsFollowTheGroupsAndActOnTheKeyWindow) {
  MenuFixture f("[]");
  f.launch();
  f.studio->createWindow(WindowSession::fresh(), json::Object{{"kind", "new"}});
  f.queue.runUntilIdle();
  auto item = [&](const char* menu, const char* title) { return f.item(menu, title); };
  // As a person's choice: validated, then sent along the menu's responder chain.
  auto choose = [&](const char* menu, const char* title) { return f.menu(menu)->chooseItem(*item(menu, title)); };
  auto validate = [&] {
    f.studio->menus().validateMenus();
    std::string out;
    for (auto [menu, title] : {std::pair{"Window", "Show Previous Tab"}, std::pair{"Window", "Show Next Tab"},
                               std::pair{"Window", "Move Tab to New Window"}, std::pair{"Window", "Merge All Windows"},
                               std::pair{"View", "Show Tab Bar"}}) {
      out += item(menu, title)->enabled ? "1" : "0";
    }
    return out;
  };
  auto& second = f.window(1);
  f.portOf(second).becomeKey();
  EXPECT_EQ(validate(), "00011");
  EXPECT_EQ(item("View", "Show Tab Bar")->state, 0);

  ASSERT_TRUE(choose("Window", "Merge All Windows"));
  EXPECT_EQ(f.studio->tabs().tabbedWindows(second.window())->size(), 2u);
  EXPECT_EQ(validate(), "11101");
  EXPECT_EQ(item("View", "Show Tab Bar")->state, 1);

  // Show Next Tab brings the other tab forward; its activation makes it key.
  ASSERT_TRUE(choose("Window", "Show Next Tab"));
  EXPECT_TRUE(f.windowPort(0).isVisible());
  EXPECT_FALSE(f.windowPort(1).isVisible());
  f.windowPort(0).becomeKey();
  EXPECT_TRUE(f.studio->isKey(f.window(0)));

  ASSERT_TRUE(choose("Window", "Move Tab to New Window"));
  EXPECT_FALSE(f.studio->tabs().tabbedWindows(second.window()));
  EXPECT_EQ(validate(), "00011");

  ASSERT_TRUE(choose("View", "Show Tab Bar"));
  EXPECT_TRUE(f.windowPort(0).tabStrip());
  validate();
  EXPECT_EQ(item("View", "Show Tab Bar")->state, 1);
}

TEST(StudioTabsTest, presentingABackgroundTabSelectsItBeforeAnyFocusReport) {
  StudioFixture f;
  f.launch();
  f.studio->createWindow(WindowSession::fresh(), json::Object{{"kind", "new"}});
  f.queue.runUntilIdle();
  auto& front = f.windowPort(0);
  auto& back = f.windowPort(1);
  front.present();
  f.studio->tabs().addTabbedWindow(front, back);
  ASSERT_FALSE(back.isVisible());
  // The focus may have stayed with the tab that was hidden; no report comes.
  back.present();
  EXPECT_TRUE(back.isVisible());
  EXPECT_FALSE(front.isVisible()) << "one tab of a group shows";
  EXPECT_EQ(back.tabStrip()->selected, 1u);
  // And back; presenting the tab already shown changes nothing.
  front.present();
  front.present();
  EXPECT_TRUE(front.isVisible());
  EXPECT_FALSE(back.isVisible());
  EXPECT_EQ(front.tabStrip()->selected, 0u);
  EXPECT_EQ(f.studio->tabs().tabbedWindows(front)->size(), 2u);
}

TEST(StudioTabsTest, everyWindowCarriesTheDocumentTabbingIdentifier) {
  StudioFixture f;
  f.launch();
  EXPECT_EQ(f.windowPort().tabbingIdentifier(), DocumentWindow::kTabbingIdentifier);
}

}  // namespace
}  // namespace zorla
