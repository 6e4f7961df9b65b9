// The integration run: a fixture project opened in a window of its own, then
// one step after another against the real application (menus, shortcuts,
// menu state, and the desktop services as their steps arrive), ending with
// one report line.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "main/live/LiveContextFile.h"
#include "main/selftest/SmokeFiles.h"
#include "main/selftest/SmokeProjects.h"
#include "main/selftest/SmokeRun.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/AtomicFile.h"
#include "projectmodel/Uuid.h"

namespace zorla {

namespace {

// One limit for the whole run, counted from its start and not restarted between steps.
constexpr double kWatchdogSeconds = 170;
constexpr std::string_view kScratchPrefix = "zorla-integration-";
constexpr std::string_view kProjectName = "Integration.ixa";
// Written as the font family of all three fixture layers.
constexpr std::string_view kProbeFamily = "Qorvin";
constexpr std::string_view kSidecarRemoved = "closing a shared window removes its live context";

// Adds the font family to the layer that SmokeProjects builds; the fixture's layers differ in id,
// type, name and x.
json::Object layer(std::string_view id, std::string_view type, std::string_view name, int x,
                   std::string_view fontFamily) {
  return SmokeProjects::with(SmokeProjects::layer(id, type, name, nullptr, x, 100), {{"fontFamily", json::Value(fontFamily)}});
}

}  // namespace

// Returns the project as JSON text and writes nothing. The ids are fixed, so two calls with
// different names or fonts describe the same page and layers.
std::string SelfTestRun::integrationProject(std::string_view name, std::string_view fontFamily) {
  // Three layers, so that Select all followed by Group in the menu step has something to group.
  json::Array nodes{layer("integration-a", "rectangle", "Card A", 100, fontFamily),
                    layer("integration-b", "rectangle", "Card B", 340, fontFamily),
                    layer("integration-text", "text", "Label", 100, fontFamily)};
  json::Object page{{"id", "integration-page"}, {"name", "Artwork"}, {"nodes", std::move(nodes)},
                    {"comments", json::Array{}}};
  return Studio::json(SmokeProjects::project("native-integration", name, std::move(page)));
}

void SelfTestRun::command(DocumentWindow& window, std::string_view id, std::function<void()> then) {
  // Encoding the id as JSON yields a quoted and escaped script literal: select-all becomes
  // __studioCommand("select-all").
  std::string script = "await window.__studioCommand(" + Studio::json(json::Value(id)) + ");return true;";
  // The result is dropped and `then` runs even if there is none. Callers that depend on the
  // command's effect must wait for it themselves, as stateSelection does.
  js(window, std::move(script), [then = std::move(then)](std::optional<json::Value>) { then(); });
}

void SelfTestRun::runIntegrationSmoke(const std::shared_ptr<DocumentWindow>& window) {
  // A second call returns here, so the run cannot start twice.
  if (hooks_.smokeStage != 0) return;
  hooks_.smokeStage = 1;
  std::weak_ptr<SelfTestRun> weak = weak_from_this();
  // Holds the run weakly, so the timer does not keep it alive. Once integrationReport has set
  // smokeFinishing, a late timer does nothing.
  later(kWatchdogSeconds, [weak] {
    auto self = weak.lock();
    if (self && !self->hooks_.smokeFinishing) self->smokeFail("Integration acceptance timeout");
  });

  // The random part gives each run a folder of its own, apart from one an earlier run may have
  // left.
  auto folder = SmokeFiles::temporaryFolder() / (std::string(kScratchPrefix) + Uuid::random());
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return smokeFail(Error::posix(ec.value()).localizedDescription());
  hooks_.smokeDirectory = folder;
  auto project = folder / kProjectName;
  if (auto written = AtomicFile::write(integrationProject("Integration", kProbeFamily), project); !written) {
    return smokeFail(written.error().localizedDescription());
  }

  std::weak_ptr<DocumentWindow> launch = window;
  // Installed before openURL, so that it is in place when the project's window reports ready. It
  // captures the run and the launch window weakly, because the hooks that store it belong to the
  // run itself.
  hooks_.smokeReadyOverride = [weak, launch, project, folder](const std::shared_ptr<DocumentWindow>& opened) {
    auto self = weak.lock();
    if (!self) return;
    // The launch window is closed unless the project opened in that same window. The tab step
    // later waits for exactly one open document, so a leftover window would make it hang.
    if (auto first = launch.lock(); first && first != opened) first->closeApproved();
    opened->window().present();
    self->app().services().app.activate();
    self->runIntegrationSteps(opened, project, folder);
  };
  if (!app().openURL(project)) smokeFail("Integration project could not be opened");
}

void SelfTestRun::runIntegrationSteps(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& project,
                                 const std::filesystem::path& folder) {
  std::weak_ptr<SelfTestRun> weak = weak_from_this();
  std::weak_ptr<DocumentWindow> held = window;
  // Each step gets the integration window while it is open; a step whose
  // window went away ends the run.
  auto step = [weak, held](auto body) -> SmokeStep {
    // The window is looked up when the step starts, not when the list is built. It can be closed
    // while something still holds it, so isClosed is tested as well as the lock.
    return [weak, held, body](std::function<void()> next) {
      auto self = weak.lock();
      if (!self) return;
      auto w = held.lock();
      if (!w || w->isClosed()) return self->smokeFail("Integration window closed");
      body(*self, w, std::move(next));
    };
  };
  // The steps run in this order, each starting when the one before calls next. The tab step comes
  // last; it opens further windows and finishes once a single document is open again.
  std::vector<SmokeStep> steps{
      step([](SelfTestRun& s, const auto& w, auto next) { s.integrationMenus(w, std::move(next)); }),
      step([](SelfTestRun& s, const auto&, auto next) { s.integrationAccelerators(std::move(next)); }),
      step([](SelfTestRun& s, const auto& w, auto next) { s.integrationMenuState(w, std::move(next)); }),
      step([](SelfTestRun& s, const auto& w, auto next) { s.integrationFonts(w, std::move(next)); }),
      step([](SelfTestRun& s, const auto& w, auto next) { s.integrationPinch(w, std::move(next)); }),
      step([](SelfTestRun& s, const auto& w, auto next) { s.integrationAppearance(w, std::move(next)); }),
      step([project](SelfTestRun& s, const auto& w, auto next) { s.integrationVersions(w, project, std::move(next)); }),
      step([folder](SelfTestRun& s, const auto& w, auto next) { s.integrationPrint(w, folder, std::move(next)); }),
      step([](SelfTestRun& s, const auto& w, auto next) { s.integrationShare(w, std::move(next)); }),
      step([project](SelfTestRun& s, const auto& w, auto next) { s.integrationDiskSync(w, project, std::move(next)); }),
      // The runs of the desktop services follow here as they arrive.
      step([project](SelfTestRun& s, const auto& w, auto next) { s.integrationLive(w, project, std::move(next)); }),
      step([](SelfTestRun& s, const auto& w, auto next) { s.integrationTabs(w, std::move(next)); }),
  };
  // The window may be gone by now, in which case the lock gives null, which integrationReport
  // accepts.
  runSteps(std::move(steps), [weak, held, project, folder] {
    auto self = weak.lock();
    if (!self) return;
    self->integrationReport(held.lock(), project, folder);
  });
}

void SelfTestRun::integrationReport(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& project,
                               const std::filesystem::path& folder) {
  // Set before anything else so the watchdog cannot fail the run while it is closing and cleaning
  // up.
  hooks_.smokeFinishing = true;
  // Must come before the test below, which is about what closing the window removes.
  if (window) window->closeApproved();
  std::error_code ec;
  // Looks at the path itself without following a link, so a dangling link left there would still
  // count as present.
  bool sidecarGone = !std::filesystem::exists(std::filesystem::symlink_status(LiveContextFile::url(project), ec));
  if (!check(sidecarGone, kSidecarRemoved)) return;
  // The versions the run's saves kept go with the run; a failure to remove
  // them does not fail it.
  (void)app().services().versions.removeOtherVersions(project);
  // Runs after the versions are removed, while the project file they belong to still exists. An
  // error goes into ec and is ignored, so leftovers do not change the result.
  std::filesystem::remove_all(folder, ec);
  // Sent after the cleanup and before the application ends; a failed sidecar check returns earlier
  // and does not get here.
  smokeReport(smokeRunReport(SmokeRun::integration, hooks_.smokeChecks));
  smokeTerminate();
}

}  // namespace zorla
