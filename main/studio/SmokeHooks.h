#pragma once
// The test seams of the self-test runs, kept on Studio. The self-tests set
// them; production code consults each where a person would otherwise answer,
// and uses up the one-shot ones. Outside self-test runs the application never
// sets them (smokeShareServices excepted, which it only writes).
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/ports/ScreenColor.h"
#include "main/ports/SelfTestHooks.h"

namespace zorla {

class DocumentWindow;
class Studio;

struct SmokeHooks {
  // Run-once guard and stage counter of the running self-test.
  int smokeStage = 0;
  // Button index for the next close question or live-sharing consent sheet.
  std::optional<int> smokeAlertResponse;
  // Button indexes for the next save-conflict sheets, front first.
  std::deque<int> smokeConflictResponses;
  // One-shot hook of the helper-archive save panel: file name, panel response.
  std::function<void(const std::string&, int)> smokeBundleCompletion;
  // One-shot hook that receives the next window whose page becomes ready.
  std::function<void(const std::shared_ptr<DocumentWindow>&)> smokeReadyOverride;
  bool smokeCancelSavePanels = false;
  // Services the share picker offered last.
  std::optional<int> smokeShareServices;
  bool smokeFinishing = false;
  // Outcome of every quit sequence; never cleared by the application.
  std::function<void(bool)> smokeQuitResult;
  std::vector<std::string> smokeChecks;
  std::optional<std::filesystem::path> smokeDirectory;
  std::optional<std::filesystem::path> smokeSaveDirectory;
  std::optional<std::vector<std::filesystem::path>> smokeOpenFiles;
  int smokeOpenPanels = 0;
  std::optional<std::vector<std::filesystem::path>> smokeRecentProjects;
  // The colour the screen colour sampler picks instead of asking the user;
  // never cleared by the application.
  std::optional<ScreenColor> smokeScreenColor;
};

// The seams above and the launch arguments, answering the application's
// self-test questions.
class SmokeHookAnswers final : public SelfTestHooks {
 public:
  explicit SmokeHookAnswers(Studio& studio) : studio_(studio) {}

  bool running() const override;
  bool leavesSavedFilesAlone() const override;
  Pasteboard* pasteboard() override;
  std::optional<int> takeAlertResponse() override;
  std::optional<int> takeConflictResponse() override;
  std::optional<std::filesystem::path> saveDirectory() const override;
  bool cancelsSavePanels() const override;
  bool waitsForHelperArchive() const override;
  void helperArchiveEnded(const std::string& name, int response) override;
  std::optional<std::vector<std::filesystem::path>> fileChooserOpened() override;
  std::optional<ScreenColor> screenColor() const override;
  std::optional<std::vector<std::filesystem::path>> recentProjects() const override;
  void shareServicesOffered(int count) override;
  bool quitsAtOnce() const override;
  void quitEnded(bool quit) override;
  void terminating() override;
  void windowReady(const std::shared_ptr<DocumentWindow>& window) override;

 private:
  Studio& studio_;
};

}  // namespace zorla
