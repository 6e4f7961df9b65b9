// The menu bar: the fixed application and Window menus around the eleven
// menus the editor bundle's command tables fill, Open Recent, the Dock menu,
// and the validation pass that keeps enabled states and check marks current.
#include <algorithm>
#include <utility>

#include "main/menus/Accelerator.h"
#include "main/menus/MenuTables.h"
#include "main/studio/Studio.h"
#include "main/studio/StudioMenus.h"
#include "main/window/DocumentState.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

constexpr std::size_t kRecentItems = 10;
constexpr std::size_t kDockRecentItems = 5;

// A top-level item of `mainMenu` with a new submenu of the same title.
std::shared_ptr<Menu> section(Menu& mainMenu, const std::string& title) {
  // The item has no action of its own; it only holds the submenu. The submenu is returned so that
  // the caller can fill it.
  auto item = mainMenu.addItem(title, "", "");
  auto submenu = Menu::make(title);
  mainMenu.setSubmenu(submenu, *item);
  return submenu;
}

// An item whose action travels the responder chain.
void systemItem(Menu& menu, std::string title, std::string_view action, std::string key, std::uint32_t mask) {
  // No target is set here, unlike in add(); that leaves the action to the responder chain given to
  // the menu.
  auto item = menu.addItem(std::move(title), std::string(action), std::move(key));
  item->modifierMask = mask;
}

// Shows only the file name but carries the whole path, which openRecent() later opens. Two
// projects with the same file name therefore look alike yet open correctly.
std::shared_ptr<MenuItem> recentItem(Menu& menu, const std::filesystem::path& file, MenuResponder* target) {
  auto item = menu.addItem(file.filename().string(), "openRecent:", "");
  item->target = target;
  item->representedObject = file;
  return item;
}

// The first `count` entries in the service's own order: 14 documents with a count of 10 give the
// first 10, and 3 give all 3. Without a recent-projects service the list is empty.
std::vector<std::filesystem::path> firstRecents(const StudioServices& services, std::size_t count) {
  if (!services.recentProjects) return {};
  auto files = services.recentProjects->documents();
  if (files.size() > count) files.resize(count);
  return files;
}

}  // namespace

std::pair<std::string, std::uint32_t> StudioMenus::accelerator(std::string_view label) {
  auto key = Accelerator::fromLabel(label);
  return {std::move(key.key), key.mask};
}

// Every item made here has the same action and carries its command id as the represented object,
// which menuAction() reads back and passes to Studio::command(). A new command item thus needs an
// id that command() can route, not a handler of its own.
std::shared_ptr<MenuItem> StudioMenus::add(Menu& menu, std::string title, std::string command, std::string key,
                                      std::uint32_t mask) {
  auto item = menu.addItem(std::move(title), "menuAction:", std::move(key));
  item->target = this;
  item->modifierMask = mask;
  // Must be worked out before the next statement moves `command` away.
  item->checkable = checkableCommands().contains(command) || command == "native-live-context";
  item->representedObject = std::move(command);
  return item;
}

void StudioMenus::makeMenus() {
  using namespace MenuModifier;
  using System = SystemMenuResponder;
  // Made before any menu because the main menu, and later the Dock menu, receive a raw pointer to
  // it; menuBar_ keeps it alive.
  menuBar_.responderChain = std::make_unique<SystemMenuResponder>(studio_);
  auto mainMenu = Menu::make("Main Menu");
  mainMenu->setResponderChain(menuBar_.responderChain.get());
  menuBar_.mainMenu = mainMenu;

  auto app = section(*mainMenu, "Zorla");
  add(*app, "About Zorla", "about");
  add(*app, "Preferences\u2026", "preferences", ",");
  app->addSeparator();
  add(*app, "Toggle Light / Dark Appearance", "theme");
  app->addSeparator();
  auto servicesItem = app->addItem("Services", "", "");
  menuBar_.servicesMenu = Menu::make("Services");
  app->setSubmenu(menuBar_.servicesMenu, *servicesItem);
  app->addSeparator();
  systemItem(*app, "Hide Zorla", System::kHide, "h", kCommand);
  systemItem(*app, "Hide Others", System::kHideOthers, "h", kOption | kCommand);
  systemItem(*app, "Show All", System::kShowAll, "", kCommand);
  app->addSeparator();
  systemItem(*app, "Quit Zorla", System::kTerminate, "q", kCommand);

  // Missing or malformed tables leave the data-driven menus empty; nothing
  // else depends on them.
  auto rows = MenuTables::readCommands(studio_.resources() / MenuTables::kCommandsFile);
  auto order = MenuTables::readOrder(studio_.resources() / MenuTables::kOrderFile);
  for (auto name : MenuTables::kMenus) {
    auto menu = section(*mainMenu, std::string(name));
    // Remembered under its own field as well, though it is filled from the tables like the others.
    if (name == "Help") menuBar_.helpMenu = menu;
    for (const auto& group : MenuTables::place(rows, name, order)) {
      // Separators go between groups, not before the first: groups of 3 and 2 rows get a single
      // separator, after the third row.
      if (menu->numberOfItems() > 0) menu->addSeparator();
      for (const auto& row : group) {
        auto [key, mask] = accelerator(row.shortcut);
        // The label is present but gave no key, so it can only be shown as text. This is tested
        // before `key` is moved into add().
        bool labelOnly = key.empty() && !row.shortcut.empty();
        auto item = add(*menu, row.title, row.id, std::move(key), mask);
        if (labelOnly) shortcutLabel(*item, row.shortcut);
      }
    }
    // The fixed items below follow the table's rows and are added even when the tables gave none.
    if (name == "File") {
      auto recentHolder = menu->addItem("Open Recent", "", "");
      menuBar_.recentMenu = Menu::make("Open Recent");
      // As delegate, this object refills the menu through menuNeedsUpdate().
      menuBar_.recentMenu->setDelegate(this);
      menu->setSubmenu(menuBar_.recentMenu, *recentHolder);
      add(*menu, "Reopen Closed Window", "reopen-closed", "t", kShift | kCommand);
      menu->addSeparator();
      addRevertMenu(*menu);
      add(*menu, "Share\u2026", "native-share");
      addShareMenu(*menu);
      add(*menu, "Print\u2026", "native-print", "p");
    } else if (name == "Edit") {
      menu->addSeparator();
      add(*menu, "Sample Screen Color", "native-sample-color", "c", kControl | kCommand);
      systemItem(*menu, "Emoji & Symbols", System::kCharacterPalette, " ", kControl | kCommand);
    } else if (name == "View") {
      menu->addSeparator();
      systemItem(*menu, "Show Tab Bar", System::kToggleTabBar, "", kCommand);
      systemItem(*menu, "Enter Full Screen", System::kToggleFullScreen, "f", kControl | kCommand);
    } else if (name == "Resources") {
      menu->addSeparator();
      add(*menu, "Share Live Editor Context with MCP", "native-live-context");
    } else if (name == "Help") {
      menu->addSeparator();
      add(*menu, "Zorla Guide", "native-guide");
    }
  }

  auto window = section(*mainMenu, "Window");
  menuBar_.windowsMenu = window;
  systemItem(*window, "Minimize", System::kMinimize, "m", kCommand);
  systemItem(*window, "Zoom", System::kZoom, "", kCommand);
  window->addSeparator();
  systemItem(*window, "Show Previous Tab", System::kPreviousTab, "\t", kControl | kShift);
  systemItem(*window, "Show Next Tab", System::kNextTab, "\t", kControl);
  systemItem(*window, "Move Tab to New Window", System::kMoveTab, "", kCommand);
  systemItem(*window, "Merge All Windows", System::kMergeWindows, "", kCommand);
  window->addSeparator();
  systemItem(*window, "Close", System::kClose, "w", kCommand);
  window->addSeparator();
  systemItem(*window, "Bring All to Front", System::kBringAllToFront, "", kCommand);
  // Taken before any window is listed: validateMenus() cuts the menu back to this count before it
  // lists the windows again, so fixed items must be added above this line.
  menuBar_.fixedWindowItems = window->numberOfItems();

  // Help goes last, after Window.
  const auto& top = mainMenu->items();
  auto help = std::find_if(top.begin(), top.end(), [](const auto& item) { return item->title == "Help"; });
  if (help != top.end()) {
    // A copy of the shared pointer, since removing the item invalidates the iterator and could
    // otherwise destroy the item before it is added again.
    auto item = *help;
    mainMenu->removeItem(*item);
    mainMenu->addItem(item);
  }

  recentItems(*menuBar_.recentMenu);
  // Records what was just listed, so that the first validation pass does not rebuild an unchanged
  // menu.
  menuBar_.recentShown = firstRecents(studio_.services(), kRecentItems);
  menuBar_.windowsShown.clear();
  // Enabled states and check marks are settled before the desktop receives the menu.
  mainMenu->validateTree();
  if (studio_.services().menuBar) studio_.services().menuBar->install(mainMenu);
}

void StudioMenus::addRevertMenu(Menu& menu) {
  // Filled with the saved file and its earlier versions when opened.
  menuBar_.versionMenu = Menu::make("Revert To");
  menuBar_.versionMenu->setDelegate(this);
  auto item = menu.addItem("Revert To", "", "");
  menu.setSubmenu(menuBar_.versionMenu, *item);
}

void StudioMenus::addShareMenu(Menu& menu) {
  auto submenu = Menu::make("Share As");
  add(*submenu, "PNG Image\u2026", "native-share-png");
  add(*submenu, "PDF Document\u2026", "native-share-pdf");
  add(*submenu, "Zorla Project\u2026", "native-share-project");
  auto item = menu.addItem("Share As", "", "");
  menu.setSubmenu(std::move(submenu), *item);
}

void StudioMenus::recentItems(Menu& menu) {
  menu.removeAllItems();
  for (const auto& file : firstRecents(studio_.services(), kRecentItems)) recentItem(menu, file, this);
  // Checked before the separator is added, while an empty menu still means that there are no
  // recent files. The result is then a disabled placeholder, a separator and Clear Menu.
  if (menu.numberOfItems() == 0) {
    auto none = menu.addItem("No Recent Projects", "", "");
    none->enabled = false;
  }
  menu.addSeparator();
  menu.addItem("Clear Menu", "clearRecent:", "")->target = this;
}

// Identifies the menu by address, as this object is the delegate of both Open Recent and Revert
// To; any other menu is left alone.
void StudioMenus::menuNeedsUpdate(Menu& menu) {
  if (&menu == menuBar_.recentMenu.get()) {
    recentItems(menu);
    menuBar_.recentShown = firstRecents(studio_.services(), kRecentItems);
  }
  if (&menu == menuBar_.versionMenu.get()) studio_.revertMenu().versionItems(menu);
}

// Builds a new menu on each call, so its recent files are current when it is asked for and need no
// tracking in menuBar_. With no recent files the list is simply empty, without a placeholder.
std::shared_ptr<Menu> StudioMenus::applicationDockMenu() {
  auto menu = Menu::make("Dock");
  menu->setResponderChain(menuBar_.responderChain.get());
  add(*menu, "New Design Window", "new");
  add(*menu, "New Whiteboard Window", "new-whiteboard");
  add(*menu, "New Slides Window", "new-slides");
  menu->addSeparator();
  for (const auto& file : firstRecents(studio_.services(), kDockRecentItems)) recentItem(*menu, file, this);
  return menu;
}

// Asks for a validation pass and returns at once. Requests made before the queued pass runs are
// merged: three changes in a row lead to one pass. Before makeMenus() there is nothing to
// validate, so the call does nothing.
void StudioMenus::menuInputsChanged() {
  if (!menuBar_.mainMenu || menuBar_.validationPending) return;
  menuBar_.validationPending = true;
  // The queued task must not keep the application alive, and does nothing if it has gone by then.
  std::weak_ptr<Studio> weak = studio_.weak_from_this();
  studio_.services().queue.post([weak] {
    if (auto self = weak.lock()) self->menus().validateMenus();
  });
}

void StudioMenus::validateMenus() {
  // Cleared first, so that a change reported during this pass can queue another one instead of
  // being dropped.
  menuBar_.validationPending = false;
  if (!menuBar_.mainMenu) return;
  if (menuBar_.recentMenu && firstRecents(studio_.services(), kRecentItems) != menuBar_.recentShown) {
    // Goes through the delegate method because that also updates recentShown; otherwise the lists
    // would differ again on the next pass.
    menuNeedsUpdate(*menuBar_.recentMenu);
  }
  // The desktop's menus say nothing before a submenu opens, so Revert To is
  // kept current here: a save's new version shows at once.
  if (menuBar_.versionMenu && studio_.revertMenu().versionsShown() != studio_.revertMenu().versionsToShow()) {
    studio_.revertMenu().versionItems(*menuBar_.versionMenu);
  }

  // The Window menu ends with one item per open window, the key one checked.
  std::vector<std::pair<const void*, std::string>> shown;
  // The address tells apart windows with equal titles, and the title makes a renamed window count
  // as a change. The address is only compared, never followed.
  for (const auto& w : studio_.documents()) shown.emplace_back(w.get(), w->window().title());
  if (menuBar_.windowsMenu && shown != menuBar_.windowsShown) {
    auto& menu = *menuBar_.windowsMenu;
    while (menu.numberOfItems() > menuBar_.fixedWindowItems) menu.removeItem(*menu.items().back());
    // Belongs to the window list, not to the fixed items, so it is removed with the list: two
    // windows add three entries, and none add nothing.
    if (!studio_.documents().empty()) menu.addSeparator();
    for (const auto& w : studio_.documents()) {
      auto item = menu.addItem(w->window().title(), std::string(SystemMenuResponder::kShowWindow), "");
      // Held weakly, so that a menu item does not keep a closed window alive.
      item->representedObject = std::weak_ptr<void>(std::static_pointer_cast<void>(w));
      item->checkable = true;
    }
    menuBar_.windowsShown = std::move(shown);
  }

  // Runs even when no list was rebuilt, because enabled states and check marks can change on their
  // own, such as when another window becomes key.
  menuBar_.mainMenu->validateTree();
  if (studio_.services().menuBar) studio_.services().menuBar->refresh();
}

}  // namespace zorla
