#pragma once
// A Studio over fakes, launched or not, with helpers to reach its windows'
// fake ports and to post page messages the way the injected script does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "main/window/DocumentWindow.h"
#include "main/studio/Studio.h"
#include "tests/fakes/FakeMainQueue.h"
#include "tests/fakes/FakePanels.h"
#include "tests/fakes/FakeServices.h"
#include "tests/fakes/FakeSheets.h"
#include "tests/fakes/FakeVersionStore.h"
#include "tests/fakes/FakeWindowFactory.h"

namespace zorla::testing {

class StudioFixture {
 public:
  explicit StudioFixture(std::vector<std::string> args = {"zorla"},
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
  }

  // Launches and lets the server report ready; the first window exists after.
  void launch() {
    studio->applicationWillFinishLaunching();
    studio->applicationDidFinishLaunching();
    ASSERT_NE(server_, nullptr);
    server_->pending(std::nullopt);
    queue.runUntilIdle();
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

  // Reports `state` and declares the page ready.
  void makeReady(DocumentWindow& w, json::Object state) {
    auto reported = post(w, json::Object{{"type", "state"}, {"state", std::move(state)}});
    ASSERT_TRUE(reported->value) << reported->error;
    auto ready = post(w, json::Object{{"type", "ready"}});
    ASSERT_TRUE(ready->value) << ready->error;
  }

  static json::Object state(std::string id, std::string name = "Board", bool dirty = false) {
    return json::Object{{"id", id}, {"name", name}, {"revision", 1}, {"dirty", dirty}};
  }

  FakeMainQueue queue;
  FakeDefaults defaults;
  FakeSheets sheets;
  FakePanels panels{queue};
  FakeWindowFactory windows;
  FakeAppHost app;
  FakeRecentDocuments recents;
  FakeVersionStore versions;
  FakeFontRegistry fonts;
  FakeNodePasteboard generalBoard;
  FakeNodePasteboard smokeBoard;
  std::optional<Error> serverFailure;
  std::vector<std::filesystem::path> serverRoots;
  std::shared_ptr<Studio> studio;

 private:
  FakeEditorServer* server_ = nullptr;
};

}  // namespace zorla::testing
