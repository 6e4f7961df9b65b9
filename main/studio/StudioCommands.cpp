// Where commands go: native ones to the application's own services, window
// kinds to new windows, Open and Reopen Closed Window to the application,
// everything else to the active window's page; and the handlers of the
// items that the menus wire to Studio.
#include <algorithm>

#include "main/bridge/Bootstrap.h"
#include "main/studio/Studio.h"
#include "main/studio/StudioMenus.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

void StudioMenus::menuAction(const MenuItem& sender) {
  if (const std::string* id = sender.commandId()) studio_.command(*id);
}

void StudioMenus::openRecent(const MenuItem& sender) {
  if (const auto* file = sender.representedFile()) (void)studio_.openURL(*file);
}

void StudioMenus::clearRecent(const MenuItem&) {
  if (studio_.services().recentProjects) studio_.services().recentProjects->clear();
  menuInputsChanged();
}

void StudioMenus::performMenuAction(const MenuItem& item) {
  if (item.action == "menuAction:") return menuAction(item);
  if (item.action == "openRecent:") return openRecent(item);
  if (item.action == "clearRecent:") return clearRecent(item);
  if (item.action == "restoreVersion:") return studio_.revertMenu().restoreVersion(item);
}

void Studio::command(std::string_view id) {
  if (nativeCommand(id)) return;
  if (std::find(kWindowCommands.begin(), kWindowCommands.end(), id) != kWindowCommands.end()) {
    createWindow(WindowSession::fresh(), Bootstrap::newDocument(id));
    return;
  }
  if (id == "open") {
    auto window = active();
    auto started = chooseOpen(window, [] {});
    if (!started) showError("Unable to open project", started.error(), window.get());
    return;
  }
  if (id == "reopen-closed") return reopenClosed();
  // Page commands, "about", "preferences" and "theme" included, need a window.
  if (auto window = active()) window->command(id);
}

}  // namespace zorla
