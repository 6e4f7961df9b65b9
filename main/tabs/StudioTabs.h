#pragma once
// Tab groups across launches, and the tab commands of the Window and View
// menus, over the application's windows.
#include <optional>
#include <string>
#include <vector>

#include "main/ports/WindowPort.h"
#include "main/tabs/TabGroups.h"

namespace zorla {

// What the tab commands need of the application that owns them.
class StudioTabsHost {
 public:
  virtual ~StudioTabsHost() = default;
  virtual TabGroups& tabGroups() = 0;
  // Every open document window, in opening order.
  virtual std::vector<WindowPort*> tabWindows() = 0;
  // The session id of the document window `window`; none for another window.
  virtual std::optional<std::string> sessionId(const WindowPort& window) = 0;
  // The tab group the window's session names, and a new one for it.
  virtual std::optional<std::string> tabGroup(const WindowPort& window) = 0;
  virtual void setTabGroup(WindowPort& window, std::optional<std::string> group) = 0;
  virtual void persistSessions() = 0;
  virtual void menuInputsChanged() = 0;
};

class StudioTabs {
 public:
  explicit StudioTabs(StudioTabsHost& host) : host_(host) {}
  StudioTabs(const StudioTabs&) = delete;
  StudioTabs& operator=(const StudioTabs&) = delete;

  // captureTabGroups writes each window's group into its session,
  // arrangeRestoredTabs rebuilds the groups from the restored sessions; the
  // others are the Window and View menus' tab items, acting on the window
  // given.
  void captureTabGroups();
  void arrangeRestoredTabs();
  void selectNextTab(WindowPort& window);
  void selectPreviousTab(WindowPort& window);
  void moveTabToNewWindow(WindowPort& window);
  void mergeAllWindows(WindowPort& key);
  void toggleTabBar();

 private:
  StudioTabsHost& host_;
};

}  // namespace zorla
