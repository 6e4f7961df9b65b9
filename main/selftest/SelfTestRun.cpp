/*
 * Answers the application's questions during a self-test launch from values the run's steps leave
 * in hooks_. Some answers are used up when read, such as an alert response, while others, such as
 * the save directory, hold until they are changed. install creates the run and hands it to the
 * application, and windowReady later passes each ready window to runSmoke.
 */
#include "main/selftest/SelfTestRun.h"

#include <utility>

#include "main/selftest/SmokeRun.h"
#include "main/studio/Studio.h"

namespace zorla {
namespace {
constexpr std::string_view kIntegrationFlag = "--integration-smoke-test";
constexpr std::string_view kLifecycleFlag = "--lifecycle-smoke-test";
}  // namespace

// Only the integration run checks saved files' versions and sidecars.
bool SelfTestRun::leavesSavedFilesAlone() const { return !app_.arguments().has(kIntegrationFlag); }

Pasteboard* SelfTestRun::pasteboard() { return &app_.services().smokePasteboard; }

std::optional<int> SelfTestRun::takeAlertResponse() { return std::exchange(hooks_.smokeAlertResponse, std::nullopt); }

// Answers leave in the order they were queued: with 1 and 0 waiting, three calls give 1, 0 and
// then none.
std::optional<int> SelfTestRun::takeConflictResponse() {
  auto& responses = hooks_.smokeConflictResponses;
  if (responses.empty()) return std::nullopt;
  int button = responses.front();
  responses.pop_front();
  return button;
}

std::optional<std::filesystem::path> SelfTestRun::saveDirectory() const { return hooks_.smokeSaveDirectory; }

bool SelfTestRun::cancelsSavePanels() const { return hooks_.smokeCancelSavePanels; }

bool SelfTestRun::waitsForHelperArchive() const { return static_cast<bool>(hooks_.smokeBundleCompletion); }

void SelfTestRun::helperArchiveEnded(const std::string& name, int response) {
  // The hook is emptied before it is called, so it fires once, waitsForHelperArchive is already
  // false inside it, and a hook it sets for the next archive is kept.
  if (auto hook = std::exchange(hooks_.smokeBundleCompletion, nullptr)) hook(name, response);
}

std::optional<std::vector<std::filesystem::path>> SelfTestRun::fileChooserOpened() {
  // Counts every opening, even when no files were set and the answer is none.
  ++hooks_.smokeOpenPanels;
  return std::exchange(hooks_.smokeOpenFiles, std::nullopt);
}

std::optional<ScreenColor> SelfTestRun::screenColor() const { return hooks_.smokeScreenColor; }

std::optional<std::vector<std::filesystem::path>> SelfTestRun::recentProjects() const {
  return hooks_.smokeRecentProjects;
}

void SelfTestRun::shareServicesOffered(int count) { hooks_.smokeShareServices = count; }

bool SelfTestRun::quitsAtOnce() const {
  // The lifecycle run tests the quit sequence itself until it has finished.
  return !app_.arguments().has(kLifecycleFlag) || hooks_.smokeFinishing;
}

void SelfTestRun::quitEnded(bool quit) {
  // Unlike the archive hook, this one stays set and hears about later quits too.
  if (hooks_.smokeQuitResult) hooks_.smokeQuitResult(quit);
}

void SelfTestRun::terminating() {
  if (app_.arguments().has(kLifecycleFlag) && hooks_.smokeLifecycleFinisher) hooks_.smokeLifecycleFinisher();
}

void SelfTestRun::windowReady(const std::shared_ptr<DocumentWindow>& window) { runSmoke(window); }


SelfTestRun::SelfTestRun(Studio& app) : app_(app) {}

std::shared_ptr<SelfTestRun> SelfTestRun::install(Studio& app) {
  if (smokeRunFor(app.arguments()) == SmokeRun::none) return nullptr;
  // The run must be owned by a shared_ptr, or shared_from_this would throw.
  auto run = std::make_shared<SelfTestRun>(app);
  app.installSelfTest(run);
  return run;
}

const LaunchArguments& SelfTestRun::arguments() const { return app_.arguments(); }

}  // namespace zorla
