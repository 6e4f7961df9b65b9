/*
 * One object serves two interfaces, so where both declare the same function a single override here
 * answers for both. Everything is reached through one window reference, and the object owns
 * nothing. The session values offered here come in pairs, a getter and a setter over the same
 * field.
 */
#pragma once
// What a window's live service and its versions reach of the window and,
// through it, of the application.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "main/live/LiveHost.h"
#include "main/versions/VersionsHost.h"

namespace zorla {

// A forward declaration is enough for the reference held below; only the .cpp needs the full type.
class DocumentWindow;

class WindowLiveAndVersionsHost final : public LiveHost, public VersionsHost {
 public:
  explicit WindowLiveAndVersionsHost(DocumentWindow& window) : window_(window) {}

  // Both
  std::weak_ptr<void> lifetime() override;
  WebPort& web() override;
  WindowPort& window() override;
  MainQueue& queue() override;
  Sheets& sheets() override;
  SelfTestHooks& selfTest() override;
  bool isClosed() const override;
  std::optional<std::filesystem::path> savedFile() const override;
  void setSavedRevision(std::string revision) override;
  std::optional<std::string> documentId() const override;
  // LiveHost
  BackgroundQueue* background() override;
  bool ready() const override;
  bool saveInFlight() const override;
  bool closing() const override;
  bool showsSheet() const override;
  // nullopt when the session carries no fingerprint.
  std::optional<std::string> savedRevision() const override;
  bool sharesLive() const override;
  void setSharesLive(bool share) override;
  void persistSessions() override;
  bool documentDirty() const override;
  // VersionsHost
  VersionStore& versionStore() override;
  VersionBrowserViews* versionBrowsers() override;
  void showError(std::string_view title, const Error& error) override;
  void showFileError(std::string_view title, const std::filesystem::path& file, const Error& error) override;
  void versionsChanged() override;

 private:
  // Not owned and never rebound: the window must outlive this adapter.
  DocumentWindow& window_;
};

}  // namespace zorla
