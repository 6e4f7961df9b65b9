/*
 * Lets four services reach the application through one object, each seeing only its own host
 * interface. The calls declared ahead of the named groups are general ones, and a single override
 * serves every base that declares it. The object holds a reference to the Studio and no state of
 * its own, so answers reflect the Studio at the time of the call.
 */
#pragma once
// What the application gives its services: the accent colour, the installed
// fonts, version links and the tab commands.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/color/SystemAccent.h"
#include "main/fonts/StudioFonts.h"
#include "main/links/VersionLinks.h"
#include "main/tabs/StudioTabs.h"

namespace zorla {

// Forward declarations suffice because this header uses both types only through references and
// pointers.
class DocumentWindow;
class Studio;

class StudioServiceHosts final : public SystemAccentHost,
                                 public StudioFontsHost,
                                 public VersionLinksHost,
                                 public StudioTabsHost {
 public:
  explicit StudioServiceHosts(Studio& studio) : studio_(studio) {}

  // For holders that run later: once it has expired, this object must not be called.
  std::weak_ptr<void> lifetime() override;
  MainQueue& queue() override;
  void menuInputsChanged() override;

  // SystemAccentHost
  AccentSource* accentSource() override;
  void pushAccentToReadyWindows() override;

  // StudioFontsHost
  FontRegistry& fontRegistry() override;
  void eachReadyPage(const std::function<void(WebPort&)>& each) override;

  // VersionLinksHost
  LinkSource* linkSource() override;
  RecentProjects* recentProjectList() override;
  const SelfTestHooks& selfTest() const override;
  const std::filesystem::path& resources() const override;
  bool started() const override;
  ProjectWindow projectWindow(std::string_view documentId) const override;
  // Call only for an id whose projectWindow answer is not `none`.
  WebPort& bringProjectForward(std::string_view documentId) override;
  std::optional<std::string> projectId(const std::filesystem::path& file) override;
  bool openProject(const std::filesystem::path& file) override;
  void showAlert(Alert alert) override;

  // StudioTabsHost
  TabGroups& tabGroups() override;
  std::vector<WindowPort*> tabWindows() override;
  std::optional<std::string> sessionId(const WindowPort& window) override;
  std::optional<std::string> tabGroup(const WindowPort& window) override;
  // An empty group takes the window out of its group; an unknown window is ignored.
  void setTabGroup(WindowPort& window, std::optional<std::string> group) override;
  void persistSessions() override;

 private:
  // Calls `each` with every window that is ready now and still ready when
  // its turn comes.
  void eachReadyWindow(const std::function<void(DocumentWindow&)>& each);
  DocumentWindow* documentWindow(const WindowPort& window) const;

  // Not owned; the Studio must outlive this object.
  Studio& studio_;
};

}  // namespace zorla
