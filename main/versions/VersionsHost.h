#pragma once
// What a window's versions service needs from the window that owns it: the
// page, the window, the application's version store, browser views, sheets
// and alerts, and the saved file's session. Main thread only.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zorla {

struct Error;
class MainQueue;
class SelfTestHooks;
class Sheets;
class VersionBrowserViews;
class VersionStore;
class WebPort;
class WindowPort;

class VersionsHost {
 public:
  virtual ~VersionsHost() = default;

  // Expires with the owner: late answers lock it before touching anything.
  virtual std::weak_ptr<void> lifetime() = 0;
  virtual WebPort& web() = 0;
  virtual WindowPort& window() = 0;
  virtual MainQueue& queue() = 0;
  virtual Sheets& sheets() = 0;
  virtual SelfTestHooks& selfTest() = 0;
  virtual VersionStore& versionStore() = 0;
  // None when versions cannot be browsed on this desktop.
  virtual VersionBrowserViews* versionBrowsers() = 0;
  virtual bool isClosed() const = 0;

  // The window's saved file, and storing the revision a revert loaded.
  virtual std::optional<std::filesystem::path> savedFile() const = 0;
  virtual void setSavedRevision(std::string revision) = 0;
  // The page's reported document; no id before its first report.
  virtual std::optional<std::string> documentId() const = 0;

  // Alerts shown on the window.
  virtual void showError(std::string_view title, const Error& error) = 0;
  virtual void showFileError(std::string_view title, const std::filesystem::path& file, const Error& error) = 0;
  // A version was kept: Revert To shows it at once.
  virtual void versionsChanged() = 0;
};

}  // namespace zorla
