#pragma once
// The desktop's drawing of the application's menus. It shows the main menu as
// the menu bar of every document window, hands each choice and each key
// press of a window to the model (Menu::performActionForItemAt,
// Menu::performKeyEquivalent), and follows the model when told it changed.
#include <memory>

namespace zorla {

class Menu;

class MenuBarPort {
 public:
  virtual ~MenuBarPort() = default;
  // Shows `mainMenu`, replacing any menu bar shown before.
  virtual void install(std::shared_ptr<Menu> mainMenu) = 0;
  // Items, titles, enabled or check states changed somewhere under the main
  // menu; redraw what differs.
  virtual void refresh() = 0;
};

}  // namespace zorla
