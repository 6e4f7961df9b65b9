#pragma once
// Version links: a link to a saved version of a project, opened anywhere on
// the desktop, finds or opens the window of its project, waits until that
// window's page is ready and hands the link to the page, which shows the
// version. Every failure ends in one refusal alert.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/ports/LinkSource.h"
#include "main/ports/MainQueue.h"
#include "main/ports/RecentProjects.h"
#include "main/ports/SelfTestHooks.h"
#include "main/ports/Sheets.h"
#include "main/ports/WebPort.h"

namespace zorla {

// What version links need of the application that owns them.
class VersionLinksHost {
 public:
  virtual ~VersionLinksHost() = default;
  // Expires with the owner: later turns do nothing once it is gone.
  virtual std::weak_ptr<void> lifetime() = 0;
  virtual MainQueue& queue() = 0;
  // Links from the desktop and the recent projects; none without them.
  virtual LinkSource* linkSource() = 0;
  virtual RecentProjects* recentProjectList() = 0;
  virtual const SelfTestHooks& selfTest() const = 0;
  // Where the editor bundle was found.
  virtual const std::filesystem::path& resources() const = 0;
  // Launch has completed.
  virtual bool started() const = 0;
  // Whether a window shows the project `documentId` and has a ready page.
  enum class ProjectWindow { none, loading, ready };
  virtual ProjectWindow projectWindow(std::string_view documentId) const = 0;
  // Brings that window to the front, activates the application and hands
  // back the window's page.
  virtual WebPort& bringProjectForward(std::string_view documentId) = 0;
  // The document id of the project `file` holds; none when it holds none.
  virtual std::optional<std::string> projectId(const std::filesystem::path& file) = 0;
  // Opens a project file as the Open command would; false when it did not.
  virtual bool openProject(const std::filesystem::path& file) = 0;
  // An alert on the active window, or application-modal without one.
  virtual void showAlert(Alert alert) = 0;
};

class VersionLinks {
 public:
  static constexpr std::string_view versionScheme = "zorla-version";
  static constexpr int kVersionLinkRetries = 120;
  static constexpr std::chrono::milliseconds kVersionLinkRetryDelay{250};

  explicit VersionLinks(VersionLinksHost& host) : host_(host) {}
  VersionLinks(const VersionLinks&) = delete;
  VersionLinks& operator=(const VersionLinks&) = delete;

  // A link to a saved version brings up its project's window, opening it
  // from the recent projects when needed, and the page shows that version.
  void registerVersionLinks();
  void receiveLink(std::string link);
  // The document id of a valid version link, else nothing.
  static std::optional<std::string> versionLinkDocument(std::string_view link);
  void openVersionLink(std::string link, int attempt, bool searched);
  void refuseVersionLink(std::string_view reason);
  // The recent project files a version link is looked up in.
  std::vector<std::filesystem::path> recentProjects() const;
  // The URL schemes of the desktop entry the application ships.
  std::vector<std::string> declaredUrlSchemes() const;

 private:
  // Runs `next` a retry delay later while `again` holds; else the link has
  // waited too long.
  void retry(bool again, std::function<void()> next);

  VersionLinksHost& host_;
};

}  // namespace zorla
