/*
 * Forwards what the live timer and the Revert To menu need to Studio, looking up windows and
 * services on each call and keeping no state of its own.
 */
#include "main/studio/StudioLiveAndVersionsHost.h"

#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

MainQueue& StudioLiveAndVersionsHost::queue() { return studio_.queue(); }

SelfTestHooks& StudioLiveAndVersionsHost::selfTest() { return studio_.selfTest(); }

std::vector<std::shared_ptr<WindowLive>> StudioLiveAndVersionsHost::liveWindows() {
  std::vector<std::shared_ptr<WindowLive>> windows;
  // Each shares its window's ownership, so a tick that closes one leaves the rest.
  for (const auto& window : studio_.documents()) windows.emplace_back(window, &window->live());
  return windows;
}

std::shared_ptr<WindowVersions> StudioLiveAndVersionsHost::activeVersions() const {
  auto window = studio_.active();
  if (!window) return nullptr;
  // The pointer refers to the versions part but shares ownership of the window, so the window
  // stays alive while the caller holds it.
  return {window, &window->versions()};
}

std::shared_ptr<MenuItem> StudioLiveAndVersionsHost::addCommand(Menu& menu, std::string title, std::string command) {
  // The empty string is the shortcut: these items have none.
  return studio_.menus().add(menu, std::move(title), std::move(command), "");
}

MenuResponder& StudioLiveAndVersionsHost::versionItemTarget() { return studio_.menus(); }

VersionStore& StudioLiveAndVersionsHost::versionStore() const { return studio_.services().versions; }

}  // namespace zorla
