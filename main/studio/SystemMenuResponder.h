#pragma once
// The end of the menus' responder chain: the items without a target of their
// own (Hide, Quit, Minimize, Zoom, Close, full screen, the tab commands, the
// window list) land here, and are sent on to the desktop's window actions,
// the quit sequence, the tab groups or the window they name. An action that
// has nothing to run it on this desktop stays disabled.
#include <string_view>

#include "main/menus/MenuModel.h"

namespace zorla {

class Studio;

class SystemMenuResponder final : public MenuResponder {
 public:
  // Selector names of the system items.
  static constexpr std::string_view kHide = "hide:";
  static constexpr std::string_view kHideOthers = "hideOtherApplications:";
  static constexpr std::string_view kShowAll = "unhideAllApplications:";
  static constexpr std::string_view kTerminate = "terminate:";
  static constexpr std::string_view kCharacterPalette = "orderFrontCharacterPalette:";
  static constexpr std::string_view kToggleTabBar = "toggleTabBar:";
  static constexpr std::string_view kToggleFullScreen = "toggleFullScreen:";
  static constexpr std::string_view kMinimize = "performMiniaturize:";
  static constexpr std::string_view kZoom = "performZoom:";
  static constexpr std::string_view kPreviousTab = "selectPreviousTab:";
  static constexpr std::string_view kNextTab = "selectNextTab:";
  static constexpr std::string_view kMoveTab = "moveTabToNewWindow:";
  static constexpr std::string_view kMergeWindows = "mergeAllWindows:";
  static constexpr std::string_view kClose = "performClose:";
  static constexpr std::string_view kBringAllToFront = "arrangeInFront:";
  // The items of the Window menu's window list.
  static constexpr std::string_view kShowWindow = "makeKeyAndOrderFront:";

  explicit SystemMenuResponder(Studio& studio) : studio_(studio) {}

  bool validateMenuItem(MenuItem& item) override;
  void performMenuAction(const MenuItem& item) override;

 private:
  Studio& studio_;
};

}  // namespace zorla
