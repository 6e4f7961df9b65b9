// The self-tests' side of the menu bar: finding menus and items the way the
// runs name them, choosing items as a person would, key equivalents handed
// straight to the main menu, and the standard run's shortcut checks.
#include <array>
#include <string>

#include "main/menus/MenuModel.h"
#include "main/selftest/SmokeMenus.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "projectmodel/Utf8.h"

namespace zorla {

namespace {

constexpr std::string_view kMenuAction = "menuAction:";

// The submenu of the main menu's first item titled `title`; nullptr when
// there is no main menu, no such item, or the item has no submenu.
std::shared_ptr<Menu> topLevelMenu(const SelfTestRun& studio, std::string_view title) {
  const auto& main = studio.app().menus().mainMenu();
  if (!main) return nullptr;
  for (const auto& item : main->items()) {
    if (item->title == title) return item->submenu;
  }
  return nullptr;
}

// The first item whose represented object is the command id; titles do not count.
std::shared_ptr<MenuItem> commandItem(const Menu& menu, std::string_view id) {
  for (const auto& item : menu.items()) {
    const auto* command = item->commandId();
    if (command && *command == id) return item;
  }
  return nullptr;
}

bool routedToStudio(const MenuItem& item, SelfTestRun& studio) {
  return item.target == static_cast<MenuResponder*>(&studio.app().menus()) && item.action == kMenuAction;
}

}  // namespace

std::shared_ptr<Menu> SelfTestRun::integrationMenu(std::string_view title) {
  auto menu = topLevelMenu(*this, title);
  if (!menu) smokeFail("native menu " + std::string(title));
  return menu;
}

std::shared_ptr<MenuItem> SelfTestRun::menuItem(Menu& menu, std::string_view key) {
  // Menu order decides: an earlier item matched by title wins over a later
  // one matched by command id.
  for (const auto& item : menu.items()) {
    const auto* command = item->commandId();
    if ((command && *command == key) || item->title == key) return item;
  }
  smokeFail("menu item " + std::string(key));
  return nullptr;
}

void SelfTestRun::invoke(Menu& menu, std::string_view key) {
  auto item = menuItem(menu, key);
  if (!item) return;
  // Validation runs exactly as before the menu is shown.
  menu.update();
  auto index = menu.indexOf(*item);
  if (!item->enabled || !index) return smokeFail("menu item disabled: " + std::string(key));
  menu.performActionForItemAt(*index);
}

namespace SmokeMenus {

bool performKeyEquivalent(SelfTestRun& studio, const KeyEquivalentEvent& event) {
  const auto& main = studio.app().menus().mainMenu();
  if (!main || event.character == 0) return false;
  std::string characters;
  utf8::append(characters, event.character);
  return main->performKeyEquivalent(characters, event.modifierFlags);
}

bool verifyNavigationShortcuts(SelfTestRun& studio) {
  struct Row {
    std::string_view id;
    char32_t key;
  };
  static constexpr std::array<Row, 3> kRows = {{
      {"previous-viewport", kLeftArrow},
      {"next-viewport", kRightArrow},
      {"find-selection", U'f'},
  }};
  auto view = topLevelMenu(studio, "View");
  if (!view) {
    studio.smokeFail("native View menu");
    return false;
  }
  for (const auto& row : kRows) {
    // Read again for every row: nothing may have been added meanwhile.
    auto item = commandItem(*view, row.id);
    if (!item) {
      studio.smokeFail("native navigation command registered");
      return false;
    }
    std::string key;
    utf8::append(key, row.key);
    bool ok = item->keyEquivalent == key && item->modifierMask == kOptionCommand && routedToStudio(*item, studio);
    if (!studio.check(ok, "native shortcut registered: " + std::string(row.id))) return false;
  }
  return true;
}

bool verifyFindShortcut(SelfTestRun& studio) {
  auto text = topLevelMenu(studio, "Text");
  auto find = text ? commandItem(*text, "text-find") : nullptr;
  if (!find) {
    studio.smokeFail("native Text Find menu");
    return false;
  }
  return studio.check(find->keyEquivalent == "f" && find->modifierMask == kCommand, "native Find uses Command-F only");
}

}  // namespace SmokeMenus

}  // namespace zorla
