#pragma once
// What a window's live service needs from the window that owns it: the page,
// the window, the application's queues and sheets, the saved file's session
// and the page's reported document. Main thread only.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace zorla {

class BackgroundQueue;
class MainQueue;
class SelfTestHooks;
class Sheets;
class WebPort;
class WindowPort;

class LiveHost {
 public:
  virtual ~LiveHost() = default;

  // Expires with the owner: late answers lock it before touching anything.
  virtual std::weak_ptr<void> lifetime() = 0;
  virtual WebPort& web() = 0;
  virtual WindowPort& window() = 0;
  virtual MainQueue& queue() = 0;
  // None when the application has no worker.
  virtual BackgroundQueue* background() = 0;
  virtual Sheets& sheets() = 0;
  virtual SelfTestHooks& selfTest() = 0;

  virtual bool ready() const = 0;
  virtual bool saveInFlight() const = 0;
  virtual bool closing() const = 0;
  virtual bool isClosed() const = 0;
  virtual bool showsSheet() const = 0;

  // The window's session: its saved file, that file's revision as last
  // loaded or saved, and whether the window is shared.
  virtual std::optional<std::filesystem::path> savedFile() const = 0;
  virtual std::optional<std::string> savedRevision() const = 0;
  virtual bool sharesLive() const = 0;
  // Each stores the session back through the window's session change handling.
  virtual void setSavedRevision(std::string revision) = 0;
  virtual void setSharesLive(bool share) = 0;
  virtual void persistSessions() = 0;

  // The page's reported document; no id before its first report.
  virtual std::optional<std::string> documentId() const = 0;
  virtual bool documentDirty() const = 0;
};

}  // namespace zorla
