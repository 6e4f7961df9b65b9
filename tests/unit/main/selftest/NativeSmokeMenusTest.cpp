// The menu helpers the longer self-tests use: finding menus and items by
// the names the runs use, and choosing an item as a person would.
#include <gtest/gtest.h>

#include "main/menus/MenuModel.h"
#include "tests/unit/main/StudioFixture.h"

namespace zorla {
namespace {

using testing::StudioFixture;

// Records what reaches it as an item's target.
class RecordingResponder final : public MenuResponder {
 public:
  bool validateMenuItem(MenuItem&) override {
    ++validations;
    return enabled;
  }
  void performMenuAction(const MenuItem& item) override { performed.push_back(item.title); }
  bool enabled = true;
  int validations = 0;
  std::vector<std::string> performed;
};

struct Menus {
  Menus() : f({"zorla", "--integration-smoke-test"}) { f.launch(); }
  Studio& studio() { return *f.studio; }
  SelfTestRun& run() { return *f.run; }
  std::string failure() const { return f.app.errors; }
  StudioFixture f;
};

TEST(NativeSmokeMenusTest, topLevelMenusAreFoundByTheirExactTitle) {
  Menus m;
  auto window = m.run().integrationMenu("Window");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->title(), "Window");
  EXPECT_EQ(m.failure(), "");
  struct Case {
    std::function<void(Menus&)> setUp;
    const char* title;
  };
  const Case cases[] = {
      {[](Menus&) {}, "window"},
      {[](Menus&) {}, "Nowhere"},
      {[](Menus& mm) { mm.studio().menus().mainMenu()->addItem("Bare", "", ""); }, "Bare"},
  };
  for (const auto& c : cases) {
    Menus fresh;
    c.setUp(fresh);
    EXPECT_EQ(fresh.run().integrationMenu(c.title), nullptr) << c.title;
    EXPECT_EQ(fresh.failure(), std::string("Native smoke failed: native menu ") + c.title + "\n");
  }
}

TEST(NativeSmokeMenusTest, itemsAreFoundByCommandIdOrTitleInMenuOrder) {
  Menus m;
  auto file = m.run().integrationMenu("File");
  auto reopen = m.run().menuItem(*file, "reopen-closed");
  ASSERT_TRUE(reopen);
  EXPECT_EQ(reopen->title, "Reopen Closed Window");
  auto close = m.run().menuItem(*m.run().integrationMenu("Window"), "Close");
  ASSERT_TRUE(close);
  EXPECT_EQ(close->keyEquivalent, "w");

  // An earlier item matched by its title wins over a later command item.
  auto menu = Menu::make("Test");
  menu->addItem("twin", "", "");
  m.studio().menus().add(*menu, "Twin by id", "twin");
  EXPECT_EQ(m.run().menuItem(*menu, "twin")->title, "twin");
  EXPECT_EQ(m.failure(), "");

  EXPECT_EQ(m.run().menuItem(*file, "no-such-command"), nullptr);
  EXPECT_EQ(m.failure(), "Native smoke failed: menu item no-such-command\n");
}

TEST(NativeSmokeMenusTest, invokeValidatesFirstAndChoosesOnlyAnEnabledItem) {
  Menus m;
  RecordingResponder target;
  auto menu = Menu::make("Test");
  auto item = menu->addItem("Go", "go:", "");
  item->target = &target;
  m.run().invoke(*menu, "Go");
  EXPECT_EQ(target.validations, 1);
  EXPECT_EQ(target.performed, std::vector<std::string>{"Go"});
  EXPECT_EQ(m.failure(), "");

  target.enabled = false;
  m.run().invoke(*menu, "Go");
  EXPECT_EQ(target.performed.size(), 1u) << "a disabled item is not chosen";
  EXPECT_EQ(m.failure(), "Native smoke failed: menu item disabled: Go\n");
}

TEST(NativeSmokeMenusTest, invokeOfAnItemTheApplicationDisablesFails) {
  Menus m;
  // Printing needs a window whose page is ready; this one never reported.
  m.run().invoke(*m.run().integrationMenu("File"), "native-print");
  EXPECT_EQ(m.failure(), "Native smoke failed: menu item disabled: native-print\n");
}

}  // namespace
}  // namespace zorla
