// The desktop's own keys for the tab commands: they choose the menu model's
// items whose key equivalents stay as the self-tests read them, and the
// model's key (Super+Tab) is left to the desktop.
#include <gtest/gtest.h>

#include "platform/DesktopAccelerators.h"
#include "tests/unit/main/MenuFixture.h"

namespace zorla {
namespace {

using namespace MenuModifier;

TEST(DesktopAcceleratorsTest, tabKeysOfTheDesktopChooseTheWindowMenusTabItems) {
  testing::MenuFixture f;
  f.studio->menus().makeMenus();
  struct Case {
    guint keyval;
    GdkModifierType state;
    const char* title;  // nullptr: not a desktop key
  };
  const auto control = GDK_CONTROL_MASK;
  const auto controlShift = GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  const Case cases[] = {
      {GDK_KEY_Page_Down, control, "Show Next Tab"},
      {GDK_KEY_Page_Up, control, "Show Previous Tab"},
      {GDK_KEY_Tab, control, "Show Next Tab"},
      {GDK_KEY_ISO_Left_Tab, controlShift, "Show Previous Tab"},
      {GDK_KEY_Tab, controlShift, "Show Previous Tab"},
      // Modifiers that are no part of the binding are not ignored.
      {GDK_KEY_Page_Down, controlShift, nullptr},
      {GDK_KEY_Page_Down, GdkModifierType(GDK_CONTROL_MASK | GDK_ALT_MASK), nullptr},
      {GDK_KEY_Page_Down, GdkModifierType(0), nullptr},
      // The model's own key is the desktop's application switcher.
      {GDK_KEY_Tab, GDK_SUPER_MASK, nullptr},
      // Lock modifiers do not change a binding.
      {GDK_KEY_Page_Up, GdkModifierType(GDK_CONTROL_MASK | GDK_LOCK_MASK), "Show Previous Tab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(gdk_keyval_name(c.keyval)) + " " + std::to_string(c.state));
    auto key = DesktopAccelerators::modelKey(c.keyval, c.state);
    if (!c.title) {
      EXPECT_FALSE(key);
      continue;
    }
    ASSERT_TRUE(key);
    std::vector<std::string> chosen;
    for (const auto& item : f.menu("Window")->items()) {
      if (item->keyEquivalent == key->first && item->modifierMask == key->second) chosen.push_back(item->title);
    }
    EXPECT_EQ(chosen, std::vector<std::string>{c.title});
  }
}

TEST(DesktopAcceleratorsTest, theMenuShowsTheDesktopKeyAndKeepsTheModelsMask) {
  testing::MenuFixture f;
  f.studio->menus().makeMenus();
  auto next = f.item("Window", "Show Next Tab");
  auto previous = f.item("Window", "Show Previous Tab");
  ASSERT_TRUE(next && previous);
  EXPECT_EQ(next->keyEquivalent, "\t");
  EXPECT_EQ(next->modifierMask, kControl);
  EXPECT_EQ(previous->modifierMask, kControl | kShift);
  EXPECT_EQ(DesktopAccelerators::shown(next->keyEquivalent, next->modifierMask), "<Control>Page_Down");
  EXPECT_EQ(DesktopAccelerators::shown(previous->keyEquivalent, previous->modifierMask), "<Control>Page_Up");
  // Other items keep their own keys.
  EXPECT_EQ(DesktopAccelerators::shown("\t", kCommand), std::nullopt);
  EXPECT_EQ(DesktopAccelerators::shown("w", kCommand), std::nullopt);
}

}  // namespace
}  // namespace zorla
