/*
 * Menu trees are built by hand and driven through shortcuts, validation and direct choice, with
 * two small recorders in place of the application. A shortcut is looked up through the tree by key
 * and full mask; the first match is validated and, if enabled, performed on its target. Items
 * without a target turn to the responder chain set on the main menu. The recorders keep titles in
 * call order, so the tests can tell who was asked, when, and who was passed over.
 */
#include "main/menus/MenuModel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zorla {
namespace {

using namespace MenuModifier;

// Enables items by a table of titles and records what it was asked to run.
class Responder final : public MenuResponder {
 public:
  // A title missing from the table counts as enabled, so tests list only the exceptions. The title
  // is recorded before the answer, which leaves a trace of refused items too.
  bool validateMenuItem(MenuItem& item) override {
    validated.push_back(item.title);
    auto found = enabled.find(item.title);
    return found == enabled.end() || found->second;
  }
  // Title and action are joined with a space, so performing "Find" is recorded as "Find act:".
  void performMenuAction(const MenuItem& item) override { performed.push_back(item.title + " " + item.action); }

  std::map<std::string, bool> enabled;
  std::vector<std::string> validated;
  std::vector<std::string> performed;
};

class Refiller final : public MenuDelegate {
 public:
  void menuNeedsUpdate(Menu& menu) override {
    ++calls;
    // Emptying first makes a refill replace the old items; without it each update would add one
    // more.
    menu.removeAllItems();
    menu.addItem("Fresh", "fresh:", "");
  }
  int calls = 0;
};

// The target is passed as a plain pointer to a local of the test, so tests declare the responder
// before the menus and it is destroyed after them.
std::shared_ptr<MenuItem> addKey(Menu& menu, const std::string& title, std::string key, std::uint32_t mask,
                                 MenuResponder* target) {
  auto item = menu.addItem(title, "act:", std::move(key));
  item->modifierMask = mask;
  item->target = target;
  return item;
}

TEST(MenuModelTest, keyEquivalentsMatchTheWholeModifierMask) {
  Responder target;
  auto main = Menu::make("Main");
  auto view = Menu::make("View");
  main->setSubmenu(view, *main->addItem("View", "", ""));
  addKey(*view, "Find Selection", "f", kOption | kCommand, &target);
  addKey(*view, "Find", "f", kCommand, &target);
  addKey(*view, "Previous", std::string(MenuKey::kLeftArrow), kOption | kCommand, &target);

  struct Case {
    std::string key;
    std::uint32_t mask;
    bool handled;
    const char* performed;
  };
  // Command alone picks "Find" although "Find Selection" comes first with the same key, because
  // the masks must be equal. One extra modifier matches neither, and "F" is not "f". The empty key
  // must not match the "View" item, whose own key is empty.
  const Case cases[] = {
      {"f", kCommand, true, "Find act:"},
      {"f", kOption | kCommand, true, "Find Selection act:"},
      {"f", kOption | kCommand | kShift, false, nullptr},
      {"f", kControl | kCommand, false, nullptr},
      {"f", 0, false, nullptr},
      {"F", kCommand, false, nullptr},
      {std::string(MenuKey::kLeftArrow), kOption | kCommand, true, "Previous act:"},
      {"", kCommand, false, nullptr},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so the comparison sees this key press alone.
    target.performed.clear();
    EXPECT_EQ(main->performKeyEquivalent(c.key, c.mask), c.handled) << c.key << " " << c.mask;
    if (c.performed) {
      EXPECT_EQ(target.performed, std::vector<std::string>{c.performed}) << c.key;
    } else {
      EXPECT_TRUE(target.performed.empty()) << c.key;
    }
  }
}

TEST(MenuModelTest, aDisabledItemTakesItsShortcutAndDoesNothing) {
  Responder target;
  auto main = Menu::make("Main");
  auto edit = Menu::make("Edit");
  main->setSubmenu(edit, *main->addItem("Edit", "", ""));
  addKey(*edit, "Undo", "z", kCommand, &target);
  // A later item with the same binding never runs in its place.
  addKey(*edit, "Undo Again", "z", kCommand, &target);
  target.enabled["Undo"] = false;
  // The key press is reported as handled although nothing ran. That keeps the search from going on
  // to "Undo Again", and the validated list naming only "Undo" shows that it stopped there.
  EXPECT_TRUE(main->performKeyEquivalent("z", kCommand));
  EXPECT_TRUE(target.performed.empty());
  EXPECT_EQ(target.validated, std::vector<std::string>{"Undo"});
  target.enabled["Undo"] = true;
  EXPECT_TRUE(main->performKeyEquivalent("z", kCommand));
  EXPECT_EQ(target.performed, std::vector<std::string>{"Undo act:"});
}

TEST(MenuModelTest, keyEquivalentsSearchSubmenusDepthFirstInMenuOrder) {
  Responder target;
  auto main = Menu::make("Main");
  auto file = Menu::make("File");
  auto recent = Menu::make("Recent");
  auto edit = Menu::make("Edit");
  main->setSubmenu(file, *main->addItem("File", "", ""));
  main->setSubmenu(edit, *main->addItem("Edit", "", ""));
  // Added before "After Recent", so the Recent submenu comes first in File. The search enters it
  // on reaching its item and finds "Inside Recent" before it gets to the later item in File or to
  // the Edit menu.
  file->setSubmenu(recent, *file->addItem("Recent", "", ""));
  addKey(*file, "After Recent", "k", kCommand, &target);
  addKey(*recent, "Inside Recent", "k", kCommand, &target);
  addKey(*edit, "In Edit", "k", kCommand, &target);
  EXPECT_TRUE(main->performKeyEquivalent("k", kCommand));
  EXPECT_EQ(target.performed, std::vector<std::string>{"Inside Recent act:"});
}

TEST(MenuModelTest, itemsEnableThemselvesByKind) {
  Responder target;
  Responder chain;
  auto main = Menu::make("Main");
  main->setResponderChain(&chain);
  auto sub = Menu::make("Sub");
  auto holder = main->addItem("Sub", "", "");
  // An item that holds a submenu is enabled without an action of its own, while the plain item
  // below without an action is not.
  main->setSubmenu(sub, *holder);
  auto none = sub->addItem("No action", "", "");
  auto targeted = sub->addItem("Targeted", "act:", "");
  targeted->target = &target;
  auto system = sub->addItem("System", "hide:", "");
  sub->addSeparator();
  target.enabled["Targeted"] = false;
  chain.enabled["System"] = true;
  main->validateTree();
  EXPECT_TRUE(holder->enabled);
  EXPECT_FALSE(none->enabled);
  EXPECT_FALSE(targeted->enabled);
  EXPECT_TRUE(system->enabled);
  EXPECT_FALSE(sub->items().back()->enabled);
  // Target-less items of a submenu ask the main menu's responder chain.
  EXPECT_EQ(chain.validated, std::vector<std::string>{"System"});
  EXPECT_EQ(target.validated, std::vector<std::string>{"Targeted"});

  // Position 2 is "System", 0 has no action, 1 is "Targeted", and 99 is past the end. The second
  // and last calls do nothing.
  sub->performActionForItemAt(2);
  sub->performActionForItemAt(0);
  sub->performActionForItemAt(1);
  sub->performActionForItemAt(99);
  EXPECT_EQ(chain.performed, std::vector<std::string>{"System hide:"});
  // Performing does not validate: a chosen disabled item is the chooser's fault.
  EXPECT_EQ(target.performed, std::vector<std::string>{"Targeted act:"});
  target.performed.clear();
  // Unlike performing by position, choosing respects the enabled flag that validateTree set, and
  // refuses.
  EXPECT_FALSE(sub->chooseItem(*targeted));
  EXPECT_TRUE(target.performed.empty());
}

TEST(MenuModelTest, updateAsksTheDelegateFirstAndValidateTreeNever) {
  Responder chain;
  Refiller refiller;
  auto main = Menu::make("Main");
  main->setResponderChain(&chain);
  auto recent = Menu::make("Recent");
  main->setSubmenu(recent, *main->addItem("Recent", "", ""));
  recent->setDelegate(&refiller);
  recent->addItem("Stale", "stale:", "");
  // Validating leaves the delegate alone, so the stale item stays and is itself validated.
  main->validateTree();
  EXPECT_EQ(refiller.calls, 0);
  EXPECT_EQ(recent->items().front()->title, "Stale");
  // Kept to show that a refill changes the revision even though the menu holds one item before and
  // after.
  auto before = recent->revision();
  recent->update();
  EXPECT_EQ(refiller.calls, 1);
  ASSERT_EQ(recent->numberOfItems(), 1u);
  EXPECT_EQ(recent->items().front()->title, "Fresh");
  EXPECT_NE(recent->revision(), before);
  // "Stale" comes from validateTree and "Fresh" from update. Had update validated before asking
  // the delegate, "Stale" would appear twice.
  EXPECT_EQ(chain.validated, (std::vector<std::string>{"Stale", "Fresh"}));
}

TEST(MenuModelTest, anItemLivesInOneMenuAtATime) {
  auto a = Menu::make("A");
  auto b = Menu::make("B");
  auto item = a->addItem("Moved", "act:", "");
  // Adding the item to the second menu takes it out of the first, so its menu() never disagrees
  // with the list that holds it. The test's own shared pointer keeps the item alive after the
  // final removal.
  b->addItem(item);
  EXPECT_EQ(a->numberOfItems(), 0u);
  EXPECT_EQ(item->menu(), b);
  EXPECT_EQ(b->indexOf(*item), 0u);
  b->removeItem(*item);
  EXPECT_EQ(item->menu(), nullptr);
  EXPECT_FALSE(b->indexOf(*item).has_value());
}

}  // namespace
}  // namespace zorla
