#pragma once
// A Studio over fakes, launched or not, with ways to reach its windows' fake
// ports and to post page messages the way the injected script does. Free of
// any test framework, so fuzz targets drive it as well as unit tests.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/clipboard/MemoryPasteboard.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "tests/fakes/FakeAppearance.h"
#include "tests/fakes/FakeBackgroundQueue.h"
#include "tests/fakes/FakeMainQueue.h"
#include "tests/fakes/FakePanels.h"
#include "tests/fakes/FakeSelfTestHooks.h"
#include "tests/fakes/FakeServices.h"
#include "tests/fakes/FakeSheets.h"
#include "tests/fakes/FakeSyntheticInput.h"
#include "tests/fakes/FakeVersionStore.h"
#include "tests/fakes/FakeVideoFrames.h"
#include "tests/fakes/FakeWindowFactory.h"

namespace zorla::testing {

class FakeStudio {
 public:
  explicit FakeStudio(std::vector<std::string> args = {"zorla"},
                      std::filesystem::path resources = "/bundle/editor") {
    auto arguments = LaunchArguments(std::move(args));
    Studio::registerLaunchDefaults(arguments, defaults);
    studio = std::make_shared<Studio>(
        StudioServices{queue, defaults, sheets, panels, windows, app, recents, versions, fonts, generalBoard, smokeBoard,
                       [this](const std::filesystem::path& root) -> Result<std::unique_ptr<EditorServer>> {
                         serverRoots.push_back(root);
                         if (serverFailure) return *serverFailure;
                         auto server = std::make_unique<FakeEditorServer>();
                         server_ = server.get();
                         return std::unique_ptr<EditorServer>(std::move(server));
                       }},
        std::move(arguments), std::move(resources));
    studio->services().background = &background;
    studio->services().appearance = &appearance;
    studio->services().videoFrames = &videoFrames;
    studio->services().input = &input;
    run = SelfTestRun::install(*studio);
    if (!run) studio->installSelfTest(hooks);
  }

  // A run for tests of the harness's own steps in an ordinary launch: made
  // on first use, never installed.
  SelfTestRun& selfTestRun() {
    if (!run) run = std::make_shared<SelfTestRun>(*studio);
    return *run;
  }

  // Launches and lets the server report ready; the first window exists
  // after. False when no server was made (the launch failed before it).
  bool launchStudio() {
    studio->applicationWillFinishLaunching();
    studio->applicationDidFinishLaunching();
    if (!server_) return false;
    server_->pending(std::nullopt);
    queue.runUntilIdle();
    return true;
  }

  DocumentWindow& window(std::size_t i = 0) { return *studio->documents().at(i); }
  FakeWindowPort& windowPort(std::size_t i = 0) { return portOf(window(i)); }
  FakeWebPort& web(std::size_t i = 0) { return webOf(window(i)); }

  FakeWindowPort& portOf(DocumentWindow& w) { return static_cast<FakeWindowPort&>(w.window()); }
  FakeWebPort& webOf(DocumentWindow& w) { return static_cast<FakeWebPort&>(w.web()); }

  // A message as the bridge script of `w` posts it.
  std::shared_ptr<PageAnswer> post(DocumentWindow& w, json::Object body) {
    return webOf(w).post(w.bridgeToken(), json::Value(std::move(body)));
  }
  std::shared_ptr<PageAnswer> post(json::Object body) { return post(window(), std::move(body)); }

  FakeMainQueue queue;
  FakeDefaults defaults;
  FakeSheets sheets;
  FakePanels panels{queue};
  FakeWindowFactory windows;
  FakeAppHost app;
  FakeRecentDocuments recents;
  FakeVersionStore versions;
  FakeFontRegistry fonts;
  MemoryPasteboard generalBoard{queue};
  MemoryPasteboard smokeBoard{queue};
  FakeBackgroundQueue background{queue};
  FakeAppearance appearance;
  FakeVideoFrames videoFrames;
  FakeSyntheticInput input;
  std::optional<Error> serverFailure;
  std::vector<std::filesystem::path> serverRoots;
  std::shared_ptr<Studio> studio;
  // The self-test run a launch with a self-test flag makes; none otherwise.
  std::shared_ptr<SelfTestRun> run;
  // What an ordinary launch reports to the self-test hooks.
  std::shared_ptr<FakeSelfTestHooks> hooks = std::make_shared<FakeSelfTestHooks>();

 private:
  FakeEditorServer* server_ = nullptr;
};

}  // namespace zorla::testing
