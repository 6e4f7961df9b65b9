/*
 * Gives document windows one narrow interface to the application, so that they depend on
 * WindowHost and not on the Studio. The class adds no state beyond its reference, and each
 * override hands its arguments on. Windows that call back later should go through weakHost, since
 * the plain reference says nothing about lifetime.
 */
#pragma once
// The application as its windows see it: each call goes to the Studio.
#include "main/window/WindowHost.h"

namespace zorla {

// Declared only, since the header needs no more than a reference; the source file includes the
// full type.
class Studio;

class StudioWindowHost final : public WindowHost {
 public:
  explicit StudioWindowHost(Studio& studio) : studio_(studio) {}

  // Empty when no shared pointer owns the Studio.
  std::weak_ptr<WindowHost> weakHost() override;
  StudioServices& services() override;
  MainQueue& queue() override;
  SelfTestHooks& selfTest() override;
  const std::filesystem::path& resources() const override;
  Pasteboard& nodePasteboard() override;
  void showError(std::string_view title, const Error& error, DocumentWindow* window) override;
  void showFileError(std::string_view title, const std::filesystem::path& file, const Error& error,
                     DocumentWindow* window) override;
  void showAlert(Alert alert, DocumentWindow* window) override;
  const std::vector<std::shared_ptr<DocumentWindow>>& documents() const override;
  bool isKey(const DocumentWindow& window) const override;
  void windowBecameKey(DocumentWindow& window) override;
  void windowResignedKey(DocumentWindow& window) override;
  void closed(DocumentWindow& window) override;
  void persistSessions() override;
  void menuInputsChanged() override;
  TabGroups& tabs() override;
  void followPageAppearance(Appearance::Mode mode) override;
  void command(std::string_view id) override;
  Result<void> chooseOpen(const std::shared_ptr<DocumentWindow>& window, std::function<void()> completion) override;
  Result<bool> openRaw(std::string_view raw) override;
  Result<json::Array> installedFaces(std::string_view family) override;
  json::Array installedFontFiles(std::string_view family) override;
  bool openURL(const std::filesystem::path& file) override;
  bool offerSharedFile(const std::filesystem::path& file) override;
  std::optional<std::string> systemAccent() const override;

 private:
  // Not owned, and used unchecked by the overrides, so this object must not outlive the Studio.
  Studio& studio_;
};

}  // namespace zorla
