#pragma once
// What Studio keeps of its menus: the main menu and the menus the
// application registers in it, the end of the responder chain, and the
// bookkeeping of the validation pass.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "main/menus/MenuModel.h"
#include "main/studio/SystemMenuResponder.h"

namespace zorla {

struct StudioMenuBar {
  std::shared_ptr<Menu> mainMenu;
  // The application menu's Services submenu (no services on this desktop).
  std::shared_ptr<Menu> servicesMenu;
  // Window and Help menus; the Window menu ends with the list of windows.
  std::shared_ptr<Menu> windowsMenu;
  std::shared_ptr<Menu> helpMenu;
  // File > Open Recent and File > Revert To.
  std::shared_ptr<Menu> recentMenu;
  std::shared_ptr<Menu> versionMenu;
  std::unique_ptr<SystemMenuResponder> responderChain;

  // A validation pass is queued.
  bool validationPending = false;
  // What Open Recent and the window list show, to rebuild them only when
  // that changes.
  std::vector<std::filesystem::path> recentShown;
  std::vector<std::pair<const void*, std::string>> windowsShown;
  // Items of the Window menu before its window list.
  std::size_t fixedWindowItems = 0;
};

}  // namespace zorla
