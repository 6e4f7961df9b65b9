// The menu bar as Studio builds it from the editor bundle's tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "main/menus/Accelerator.h"
#include "main/menus/MenuTables.h"
#include "main/studio/SystemMenuResponder.h"
#include "tests/unit/main/MenuFixture.h"

namespace zorla {
namespace {

using namespace MenuModifier;
using testing::MenuFixture;
using Lines = std::vector<std::string>;

// The comparison is on whole vectors, so order counts as much as content: a moved, renamed or
// extra menu fails. Other tests rely on Window standing second to last and Help last.
const Lines kTopLevel = {"Zorla", "File", "Edit",      "View",      "Object", "Text", "Arrange",
                         "Vector", "Page", "Prototype", "Resources", "Window", "Help"};

Lines topLevel(const Studio& studio) {
  Lines titles;
  for (const auto& item : studio.menus().mainMenu()->items()) titles.push_back(item->title);
  return titles;
}

// The table "[]" is well formed but has no rows, so what the menus hold here comes from the native
// side alone. These lists are the baseline that later tests see again after the table's rows.
TEST(StudioMenusTest, anEmptyTableStillGivesEveryMenuWithItsNativeItems) {
  MenuFixture f("[]");
  f.studio->menus().makeMenus();
  EXPECT_EQ(topLevel(*f.studio), kTopLevel);
  // In the described lines a command id stands in brackets, a submenu ends in ">" and a separator
  // is "---". Items without brackets, such as "Hide Zorla", carry no command id.
  EXPECT_EQ(MenuFixture::describe(*f.menu("Zorla")),
            (Lines{"About Zorla [about]", "Preferences… [preferences]", "---", "Toggle Light / Dark Appearance [theme]",
                   "---", "Services >", "---", "Hide Zorla", "Hide Others", "Show All", "---", "Quit Zorla"}));
  EXPECT_EQ(MenuFixture::describe(*f.menu("File")),
            (Lines{"Open Recent >", "Reopen Closed Window [reopen-closed]", "---", "Revert To >",
                   "Share… [native-share]", "Share As >", "Print… [native-print]"}));
  EXPECT_EQ(MenuFixture::describe(*f.menu("Edit")),
            (Lines{"---", "Sample Screen Color [native-sample-color]", "Emoji & Symbols"}));
  EXPECT_EQ(MenuFixture::describe(*f.menu("View")), (Lines{"---", "Show Tab Bar", "Enter Full Screen"}));
  EXPECT_EQ(MenuFixture::describe(*f.menu("Resources")),
            (Lines{"---", "Share Live Editor Context with MCP [native-live-context]"}));
  EXPECT_EQ(MenuFixture::describe(*f.menu("Help")), (Lines{"---", "Zorla Guide [native-guide]"}));
  // These six have no native items, so without rows they stay at zero. Edit and View differ: they
  // keep a leading separator because native items follow it.
  for (const char* empty : {"Object", "Text", "Arrange", "Vector", "Page", "Prototype"}) {
    EXPECT_EQ(f.menu(empty)->numberOfItems(), 0u) << empty;
  }
  EXPECT_EQ(MenuFixture::describe(*f.menu("Window")),
            (Lines{"Minimize", "Zoom", "---", "Show Previous Tab", "Show Next Tab", "Move Tab to New Window",
                   "Merge All Windows", "---", "Close", "---", "Bring All to Front"}));
  auto shareAs = f.item("File", "Share As")->submenu;
  EXPECT_EQ(MenuFixture::describe(*shareAs), (Lines{"PNG Image… [native-share-png]", "PDF Document… [native-share-pdf]",
                                                     "Zorla Project… [native-share-project]"}));
  // The menu bar is drawn once it is complete.
  EXPECT_EQ(f.bar.installs, 1);
  // This checks identity, not likeness: the bar must hold the very menu object that Studio keeps
  // and later validates.
  EXPECT_EQ(f.bar.installed, f.studio->menus().mainMenu());
}

// A table is taken whole or not at all. One bad value discards the good rows beside it, and the
// menus fall back to their native items instead of failing to build.
TEST(StudioMenusTest, aMalformedOrMissingTableEmptiesEveryDataMenu) {
  struct Case {
    const char* name;
    std::optional<std::string> commands;
  };
  // The cases cover a wrong type inside a row, a wrong outer type, text cut off before its
  // brackets close, and an absent file, given as nullopt.
  const Case cases[] = {
      {"a number in a row", R"([["copy","Copy","Edit","⌘C"],["x","X","Edit",7]])"},
      {"an object", R"({"copy":["Copy","Edit","⌘C"]})"},
      {"not JSON", "[[\"copy\",\"Copy\",\"Edit\""},
      {"no file", std::nullopt},
  };
  for (const auto& c : cases) {
    // The order table is valid and names "copy". If the good row of the first case survived, Copy
    // would appear in Edit and the check below would fail.
    MenuFixture f(c.commands, R"({"Edit":[["copy"]]})");
    f.studio->menus().makeMenus();
    EXPECT_EQ(topLevel(*f.studio), kTopLevel) << c.name;
    EXPECT_EQ(MenuFixture::describe(*f.menu("Edit")),
              (Lines{"---", "Sample Screen Color [native-sample-color]", "Emoji & Symbols"}))
        << c.name;
    // Seven is the native File menu: Open Recent, Reopen Closed Window, a separator, Revert To,
    // Share…, Share As and Print….
    EXPECT_EQ(f.menu("File")->numberOfItems(), 7u) << c.name;
  }
}

TEST(StudioMenusTest, groupsGiveOrderAndSeparators) {
  // Several rows test a rule of their own. "short" has three fields and is dropped alone, without
  // spoiling the table; "extra" has an empty shortcut and stays; "elsewhere" names a menu the bar
  // does not have; "preferences" is left out of both Edit and File.
  const std::string commands = R"([
    ["undo","Undo","Edit","⌘Z"], ["redo","Redo","Edit","⌘⇧Z"], ["copy","Copy","Edit","⌘C"],
    ["preferences","Settings…","Edit","⌘,"], ["short","Too Short","Edit"], ["extra","Extra","Edit",""],
    ["paste","Paste","Edit","⌘V"], ["zoom-in","Zoom In","View","⌘+"], ["elsewhere","Elsewhere","Tools","⌘E"],
    ["preferences","Settings…","File",""]
  ])";
  // Traced for Edit: the first group gives Undo and Redo. In the second, "redo" is already placed
  // and "missing" has no row, so the group is empty and adds no separator; the third is empty too.
  // The fourth gives Copy alone. Extra and Paste, named in no group, follow after a separator in
  // table order.
  const std::string order = R"({"Edit":[["undo","redo"],["redo","missing"],["nothing"],["copy","preferences"]]})";
  MenuFixture f(commands, order);
  f.studio->menus().makeMenus();
  EXPECT_EQ(MenuFixture::describe(*f.menu("Edit")),
            (Lines{"Undo [undo]", "Redo [redo]", "---", "Copy [copy]", "---", "Extra [extra]", "Paste [paste]", "---",
                   "Sample Screen Color [native-sample-color]", "Emoji & Symbols"}));
  // View has no entry in the order table, so its row is simply listed. The separator comes before
  // the native items.
  EXPECT_EQ(MenuFixture::describe(*f.menu("View")),
            (Lines{"Zoom In [zoom-in]", "---", "Show Tab Bar", "Enter Full Screen"}));
  // "preferences" belongs to the application menu only.
  EXPECT_EQ(f.menu("File")->numberOfItems(), 7u);

  // A malformed order table lists rows in file order without separators.
  MenuFixture plain(commands, R"({"Edit":[["undo"],[3]]})");
  // The 3 inside the second group voids the whole order table, including the sound group before
  // it. Otherwise a separator would follow Undo.
  plain.studio->menus().makeMenus();
  EXPECT_EQ(MenuFixture::describe(*plain.menu("Edit")),
            (Lines{"Undo [undo]", "Redo [redo]", "Copy [copy]", "Extra [extra]", "Paste [paste]", "---",
                   "Sample Screen Color [native-sample-color]", "Emoji & Symbols"}));
}

// A shortcut ends up in one of two places: as a real key binding with a modifier mask, or as text
// shown beside the title. The four rows cover a bound letter, a label, no shortcut at all and a
// bound punctuation key.
TEST(StudioMenusTest, shortcutsBecomeKeyEquivalentsOrLabels) {
  MenuFixture f(R"([["group","Group","Object","⌘G"],["flip-x","Flip It","Object","⇧⌥K"],
                   ["rotate","Rotate","Object",""],["back","Send to Back","Arrange","⌥⌘["]])");
  f.studio->menus().makeMenus();
  auto group = f.item("Object", "group");
  // The letter is stored in lower case, and the capital in "⌘G" does not add Shift: the mask is
  // Command alone. Shift has to be written as ⇧ to count.
  EXPECT_EQ(group->keyEquivalent, "g");
  EXPECT_EQ(group->modifierMask, kCommand);
  EXPECT_FALSE(group->attributedTitle);
  // The cast compares through the MenuResponder base, the type under which an item refers to its
  // target.
  EXPECT_EQ(group->target, static_cast<MenuResponder*>(&f.studio->menus()));
  EXPECT_EQ(group->action, "menuAction:");

  // "⇧⌥K" has neither Command nor Control, so binding it would take a key press away from typing.
  // Key and mask both stay empty, and the shortcut is only drawn, after a tab, in the attributed
  // title. The plain title keeps no trace of it.
  auto flip = f.item("Object", "flip-x");
  EXPECT_EQ(flip->keyEquivalent, "");
  EXPECT_EQ(flip->modifierMask, 0u);
  ASSERT_TRUE(flip->attributedTitle);
  EXPECT_EQ(flip->attributedTitle->string, "Flip It\t⇧⌥K");
  EXPECT_EQ(flip->title, "Flip It");

  // An empty shortcut gives neither a binding nor a label, so no attributed title with a dangling
  // tab is made.
  auto rotate = f.item("Object", "rotate");
  EXPECT_EQ(rotate->keyEquivalent, "");
  EXPECT_FALSE(rotate->attributedTitle);

  // The modifier signs are gathered into the mask and the remaining character becomes the key,
  // here a bracket that has no lower case.
  auto back = f.item("Arrange", "back");
  EXPECT_EQ(back->keyEquivalent, "[");
  EXPECT_EQ(back->modifierMask, kOption | kCommand);
}

// Every binding of the whole menu bar built from the bundle's own tables.
void collectBindings(const Menu& menu, std::vector<const MenuItem*>& out) {
  // The walk goes depth first, so bindings inside submenus such as Share As are found too. The
  // collected pointers are borrowed from the menu's items and are good only while those items
  // live.
  for (const auto& item : menu.items()) {
    if (item->submenu) collectBindings(*item->submenu, out);
    if (!item->keyEquivalent.empty()) out.push_back(item.get());
  }
}

TEST(StudioMenusTest, theBundlesTablesBindNoKeyTwiceAndNeverPlainTyping) {
  MenuFixture f(MenuFixture::bundleFile("commands.json"), MenuFixture::bundleFile("menu-order.json"));
  f.studio->menus().makeMenus();
  std::vector<const MenuItem*> bindings;
  collectBindings(*f.studio->menus().mainMenu(), bindings);
  // Without this lower bound, bundle files that failed to load would leave few bindings, and the
  // loop below would pass with little to check.
  EXPECT_GT(bindings.size(), 30u);
  std::set<std::pair<std::string, std::uint32_t>> seen;
  for (const auto* item : bindings) {
    // The key and the mask together form the identity, so "q" with Command and "q" with Shift and
    // Command may coexist. A second equal pair makes emplace report false.
    EXPECT_TRUE(seen.emplace(item->keyEquivalent, item->modifierMask).second) << "bound twice: " << item->title;
    // Shift or Option alone still produces characters in a text field, so at least one of Command
    // and Control must be in the mask.
    EXPECT_NE(item->modifierMask & (kCommand | kControl), 0u) << "would capture typing: " << item->title;
  }
  // Every shortcut of the table shows: bound, or as a label after a tab.
  for (const auto& row : MenuTables::parseCommands(MenuFixture::bundleFile("commands.json"))) {
    // Rows without a shortcut have nothing to show. "preferences" is skipped because it sits in
    // the application menu, so looking it up under its row's own menu would find nothing.
    if (row.shortcut.empty() || row.id == "preferences") continue;
    auto item = f.item(row.menu, row.id);
    // The lookup also proves that the row reached the menu it names; a row naming an unknown menu
    // would stop the test here.
    ASSERT_TRUE(item) << row.id;
    if (item->keyEquivalent.empty()) {
      ASSERT_TRUE(item->attributedTitle) << row.id;
      EXPECT_EQ(item->attributedTitle->string, row.title + "\t" + row.shortcut) << row.id;
    }
  }
}

TEST(StudioMenusTest, theBundlesTablesLeaveNoDataDrivenMenuEmpty) {
  MenuFixture f(MenuFixture::bundleFile("commands.json"), MenuFixture::bundleFile("menu-order.json"));
  f.studio->menus().makeMenus();
  for (const char* name : {"File", "Edit", "View", "Object", "Text", "Arrange", "Vector", "Page", "Prototype",
                           "Resources", "Help"}) {
    // The count starts at zero for each name, so a menu missing from the bar fails the same check
    // as one without commands.
    std::size_t commands = 0;
    for (const auto& top : f.studio->menus().mainMenu()->items()) {
      if (top->title != name || !top->submenu) continue;
      for (const auto& item : top->submenu->items()) {
        // Native extras (Share…, Zorla Guide) do not count: a table's rows must fill the menu.
        if (item->commandId() && !item->commandId()->starts_with("native-")) ++commands;
      }
    }
    EXPECT_GT(commands, 0u) << name << " opens empty";
  }
}

TEST(StudioMenusTest, theApplicationRegistersItsServicesWindowAndHelpMenus) {
  MenuFixture f("[]");
  f.studio->menus().makeMenus();
  const auto& top = f.studio->menus().mainMenu()->items();
  // The submenu in the bar and the one the accessor returns must be one object, or changes made
  // through the accessor would never be seen in the bar.
  EXPECT_EQ(top.back()->submenu, f.studio->menus().helpMenu());
  EXPECT_EQ(top[top.size() - 2]->submenu, f.studio->menus().windowsMenu());
  EXPECT_EQ(f.item("Zorla", "Services")->submenu, f.studio->menus().servicesMenu());
  EXPECT_EQ(f.item("File", "Revert To")->submenu, f.studio->menus().versionMenu());
  EXPECT_EQ(f.item("File", "Open Recent")->submenu, f.studio->menus().recentMenu());
  EXPECT_EQ(f.item("Zorla", "Hide Others")->modifierMask, kOption | kCommand);
  EXPECT_EQ(f.item("Zorla", "Show All")->action, SystemMenuResponder::kShowAll);
  EXPECT_EQ(f.item("Zorla", "Quit Zorla")->keyEquivalent, "q");
  EXPECT_EQ(f.item("View", "Enter Full Screen")->modifierMask, kControl | kCommand);
  EXPECT_EQ(f.item("File", "native-print")->keyEquivalent, "p");
  EXPECT_EQ(f.item("File", "reopen-closed")->modifierMask, kShift | kCommand);
  // The key here is a space character, not an empty string, which would mean no binding. The tab
  // key below is likewise stored as its own character.
  EXPECT_EQ(f.item("Edit", "Emoji & Symbols")->keyEquivalent, " ");
  EXPECT_EQ(f.item("Window", "Show Previous Tab")->modifierMask, kControl | kShift);
  EXPECT_EQ(f.item("Window", "Show Next Tab")->keyEquivalent, "\t");
  EXPECT_EQ(f.item("Help", "native-guide")->target, static_cast<MenuResponder*>(&f.studio->menus()));
  // Close has no fixed target, whereas the guide item above names the menus object as its own.
  EXPECT_EQ(f.item("Window", "Close")->target, nullptr);
}

TEST(StudioMenusTest, openRecentShowsTheTenMostRecentAndClears) {
  MenuFixture f("[]");
  // Projects are noted from p1 to p12, so p12 is the newest. The menu lists from the newest down
  // and stops after ten, at p3; p1 and p2 fall off.
  for (int i = 1; i <= 12; ++i) f.recentList.note("/projects/p" + std::to_string(i) + ".ixa");
  f.studio->menus().makeMenus();
  auto recent = f.studio->menus().recentMenu();
  Lines expected;
  for (int i = 12; i >= 3; --i) expected.push_back("p" + std::to_string(i) + ".ixa");
  expected.insert(expected.end(), {"---", "Clear Menu"});
  EXPECT_EQ(MenuFixture::describe(*recent), expected);
  // The title shows only the file name, so the full path travels in the represented file, where
  // openRecent: can find it.
  EXPECT_EQ(*recent->items().front()->representedFile(), "/projects/p12.ixa");
  EXPECT_EQ(recent->items().front()->action, "openRecent:");

  // Clear Menu empties the list; the next validation pass rebuilds the menu.
  ASSERT_TRUE(recent->chooseItem(*recent->items().back()));
  // Choosing the item clears the list, but the menu changes only when the queue runs. The same
  // menu object is refilled, so `recent` stays usable.
  f.queue.runUntilIdle();
  EXPECT_TRUE(f.recentList.documents().empty());
  EXPECT_EQ(MenuFixture::describe(*recent), (Lines{"No Recent Projects", "---", "Clear Menu"}));
  // The placeholder line cannot be chosen, while Clear Menu stays enabled even with nothing left
  // to clear.
  EXPECT_FALSE(recent->items().front()->enabled);
  EXPECT_TRUE(recent->items().back()->enabled);

  // A project noted later shows once validation runs again.
  f.recentList.note("/projects/new.ixa");
  // The list was changed directly, so the test itself reports the change; the queued pass then
  // reads the list afresh.
  f.studio->menus().menuInputsChanged();
  f.queue.runUntilIdle();
  EXPECT_EQ(MenuFixture::describe(*recent), (Lines{"new.ixa", "---", "Clear Menu"}));
}

TEST(StudioMenusTest, theDockMenuOffersNewWindowsAndFiveRecentProjects) {
  MenuFixture f("[]");
  f.studio->menus().makeMenus();
  // With no recent projects the separator still closes the list, and no placeholder line follows
  // it as in Open Recent.
  EXPECT_EQ(MenuFixture::describe(*f.studio->menus().applicationDockMenu()),
            (Lines{"New Design Window [new]", "New Whiteboard Window [new-whiteboard]",
                   "New Slides Window [new-slides]", "---"}));
  // Seven projects are noted without calling makeMenus again. The dock menu still shows p7 to p3,
  // because it reads the recent list at the time of the call.
  for (int i = 1; i <= 7; ++i) f.recentList.note("/projects/p" + std::to_string(i) + ".ixa");
  auto dock = f.studio->menus().applicationDockMenu();
  EXPECT_EQ(MenuFixture::describe(*dock),
            (Lines{"New Design Window [new]", "New Whiteboard Window [new-whiteboard]", "New Slides Window [new-slides]",
                   "---", "p7.ixa", "p6.ixa", "p5.ixa", "p4.ixa", "p3.ixa"}));
  // Each call builds a new menu.
  EXPECT_NE(dock, f.studio->menus().applicationDockMenu());
  // Its window commands open windows.
  f.launch();
  // The count is taken after launch, so the check measures only the window that the dock item
  // opens.
  std::size_t before = f.studio->documents().size();
  // Index 1 is New Whiteboard Window. The menu in `dock` was built before launch, and a newer one
  // has been made since, yet its items must still work.
  ASSERT_TRUE(dock->chooseItem(*dock->items()[1]));
  ASSERT_EQ(f.studio->documents().size(), before + 1);
  // The chosen command id is handed on in the bootstrap data, which is how the new document
  // differs from a plain "new" one.
  EXPECT_EQ(f.studio->documents().back()->bootstrap(),
            (json::Object{{"kind", "new"}, {"command", "new-whiteboard"}}));
}

TEST(StudioMenusTest, theWindowMenuListsOpenWindowsWithTheKeyOneChecked) {
  MenuFixture f("[]");
  f.launch();
  // Launching opened the first window; this command adds the second.
  f.studio->command("new");
  f.queue.runUntilIdle();
  ASSERT_EQ(f.studio->documents().size(), 2u);
  f.windowPort(0).setTitle("First");
  f.windowPort(1).setTitle("Second");
  f.windowPort(1).becomeKey();
  f.queue.runUntilIdle();
  auto window = f.studio->menus().windowsMenu();
  Lines lines = MenuFixture::describe(*window);
  ASSERT_GE(lines.size(), 3u);
  // The open windows come after the fixed items, so only the tail is compared.
  EXPECT_EQ(Lines(lines.end() - 3, lines.end()), (Lines{"---", "First", "Second"}));
  // State 1 is the check mark, and it belongs to the key window, here "Second".
  EXPECT_EQ(window->items().back()->state, 1);
  EXPECT_EQ(window->items()[window->numberOfItems() - 2]->state, 0);

  // Presenting may have happened during launch already, so the test compares with the count before
  // the choice.
  int presented = f.windowPort(0).presented();
  ASSERT_TRUE(window->chooseItem(*window->items()[window->numberOfItems() - 2]));
  EXPECT_EQ(f.windowPort(0).presented(), presented + 1);

  f.windowPort(1).close();
  f.queue.runUntilIdle();
  lines = MenuFixture::describe(*window);
  EXPECT_EQ(lines.back(), "First");
  // Looking only at the last line would miss a stale entry higher up, so the whole menu is
  // searched for the closed window.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Second"), 0);
}

TEST(StudioMenusTest, validationRunsOnceAfterItsInputsChange) {
  MenuFixture f(R"([["undo","Undo","Edit","⌘Z"]])");
  f.launch();
  auto undo = f.item("Edit", "undo");
  auto state = MenuFixture::state("doc-1");
  // The page reports through this object which commands apply; "undo" set to false is what
  // disables the item below.
  state["menu"] = json::Object{{"undo", false}, {"redo", false}, {"selection", false}, {"editing", false},
                               {"checked", json::Array{}}};
  f.makeReady(f.window(), state);
  f.queue.runUntilIdle();
  EXPECT_FALSE(undo->enabled);
  // Launch and readiness have caused refreshes of their own, so the count so far serves as the
  // baseline.
  int refreshes = f.bar.refreshes;
  state["menu"].as_object()["undo"] = true;
  auto answer = f.post(json::Object{{"type", "state"}, {"state", state}});
  ASSERT_TRUE(answer->value);
  // Nothing has run yet: validation waits for the next turn, and runs once.
  EXPECT_FALSE(undo->enabled);
  // A second message arrives before the queue has run. Both requests must merge into one pass,
  // hence exactly one more refresh below.
  f.post(json::Object{{"type", "state"}, {"state", state}});
  f.queue.runUntilIdle();
  EXPECT_TRUE(undo->enabled);
  EXPECT_EQ(f.bar.refreshes, refreshes + 1);
}

// Print depends on two facts held on the native side: the page is ready and no delivery is under
// way. The delivery flag changes here with no state message from the page, so the change itself
// must ask for validation.
TEST(StudioMenusTest, printFollowsReadinessAndDeliveryWithoutAPageMessage) {
  MenuFixture f("[]");
  f.launch();
  auto print = f.item("File", "native-print");
  f.makeReady(f.window(), MenuFixture::state("doc-1"));
  f.queue.runUntilIdle();
  EXPECT_TRUE(print->enabled);
  f.window().delivery().setDelivering(true);
  f.queue.runUntilIdle();
  EXPECT_FALSE(print->enabled);
  f.window().delivery().setDelivering(false);
  f.queue.runUntilIdle();
  EXPECT_TRUE(print->enabled);
  // A navigation or a lost renderer ends readiness; the menus see it at once.
  f.web().startNavigation();
  f.queue.runUntilIdle();
  EXPECT_FALSE(print->enabled);
}

}  // namespace
}  // namespace zorla

namespace zorla::testing {

TEST(StudioMenusTest, emojiAndSymbolsOpensTheDesktopPaletteAndTypesThePickIntoThePage) {
  MenuFixture f("[]");
  f.launch();
  auto edit = f.menu("Edit");
  auto palette = f.item("Edit", "Emoji & Symbols");
  ASSERT_TRUE(edit && palette);
  EXPECT_EQ(palette->action, SystemMenuResponder::kCharacterPalette);
  // The palette acts on the key window, and the recorded call below must name that same window.
  f.portOf(f.window()).becomeKey();
  // Validation is called directly here, so its result can be read without running the queue.
  f.studio->menus().validateMenus();
  EXPECT_TRUE(palette->enabled);

  ASSERT_TRUE(edit->chooseItem(*palette));
  ASSERT_EQ(f.actions.calls.size(), 1u);
  EXPECT_EQ(f.actions.calls[0].action, "palette");
  EXPECT_EQ(f.actions.calls[0].window, &f.window().window());
  ASSERT_TRUE(f.actions.palettePick);
  // The test plays the desktop's part by calling the stored callback with a pick. The text must
  // reach the page as an InsertText editing command.
  f.actions.palettePick("😀");
  EXPECT_EQ(f.webOf(f.window()).editingCommands(), std::vector<std::string>{"InsertText 😀"});

  // Without the desktop's actions there is nothing to open.
  f.studio->services().systemActions = nullptr;
  f.studio->menus().validateMenus();
  EXPECT_FALSE(palette->enabled);
}

}  // namespace zorla::testing
