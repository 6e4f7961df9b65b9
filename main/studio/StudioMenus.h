#pragma once
// The application's menus: the menu bar, built once at launch from the editor
// bundle's command tables, the Dock menu, and their validation. It is the
// target of the command items and the delegate that refills the menus that
// change (Open Recent, Revert To, the window list).
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "main/menus/MenuModel.h"
#include "main/studio/StudioMenuBar.h"

namespace zorla {

class Studio;

class StudioMenus final : public MenuResponder, public MenuDelegate {
 public:
  explicit StudioMenus(Studio& studio) : studio_(studio) {}
  StudioMenus(const StudioMenus&) = delete;
  StudioMenus& operator=(const StudioMenus&) = delete;

  void makeMenus();
  // Key equivalent and modifier mask of a shortcut label ("⌘⇧G").
  static std::pair<std::string, std::uint32_t> accelerator(std::string_view label);
  // Appends a command item: target this, action "menuAction:", the command
  // id as represented object.
  std::shared_ptr<MenuItem> add(Menu& menu, std::string title, std::string command, std::string key = "",
                                std::uint32_t mask = MenuModifier::kCommand);
  void addRevertMenu(Menu& menu);
  void addShareMenu(Menu& menu);
  void recentItems(Menu& menu);
  void menuNeedsUpdate(Menu& menu) override;
  // A fresh Dock menu on every call.
  std::shared_ptr<Menu> applicationDockMenu();
  const std::shared_ptr<Menu>& mainMenu() const { return menuBar_.mainMenu; }
  const std::shared_ptr<Menu>& servicesMenu() const { return menuBar_.servicesMenu; }
  const std::shared_ptr<Menu>& windowsMenu() const { return menuBar_.windowsMenu; }
  const std::shared_ptr<Menu>& helpMenu() const { return menuBar_.helpMenu; }
  const std::shared_ptr<Menu>& recentMenu() const { return menuBar_.recentMenu; }
  const std::shared_ptr<Menu>& versionMenu() const { return menuBar_.versionMenu; }
  // Something menu validation reads has changed (a window, its page's
  // state, its session); validation runs on the next turn, once.
  void menuInputsChanged();
  // Validates every menu now, rebuilds Open Recent and the window list when
  // what they show changed, and lets the desktop redraw.
  void validateMenus();
  // Menu actions (StudioCommands.cpp).
  void menuAction(const MenuItem& sender);
  void openRecent(const MenuItem& sender);
  void clearRecent(const MenuItem& sender);
  void performMenuAction(const MenuItem& item) override;
  // Menu validation (NativeCommands.cpp).
  bool validateMenuItem(MenuItem& item) override;
  // Shows `label` right-aligned and grey after the item's title.
  static void shortcutLabel(MenuItem& item, std::string_view label);

 private:
  Studio& studio_;
  StudioMenuBar menuBar_;
};

}  // namespace zorla
