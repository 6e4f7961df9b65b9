#pragma once
// The seams of a self-test run: what its steps set for the application to
// find where a person would otherwise answer (through SelfTestHooks), and
// what the run keeps between its steps.
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/ports/ScreenColor.h"

namespace zorla {

class DocumentWindow;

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
  // Prints the lifecycle run's report as the application terminates.
  std::function<void()> smokeLifecycleFinisher;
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

}  // namespace zorla
