// Launch: what did-finish-launching wires together, and what happens once the
// loopback server has answered.
#include <algorithm>
#include <memory>
#include <utility>

#include "main/bridge/Bootstrap.h"
#include "main/delivery/LeftoverFolders.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

void Studio::applicationWillFinishLaunching() {
  // Before anything else, so that a link that starts the application is not lost.
  versionLinks_.registerVersionLinks();
}

void Studio::applicationDidFinishLaunching() {
  LeftoverFolders::start(services_.app.runtimeFolder());
  menus_.makeMenus();
  fonts_.observeSystemFonts();
  accent_.observeSystemAccent();
  liveTimer_.start();
  auto server = services_.serverFactory(resources_);
  if (!server) {
    // No one answers an alert in a self-test run, and nothing would end it.
    if (selfTest().running()) {
      services_.app.writeError(std::string(kServerFailedTitle) + ": " + server.error().localizedDescription() + "\n");
      services_.app.exit(1);
      return;
    }
    Alert alert{std::string(kServerFailedTitle), server.error().localizedDescription(), {}, std::nullopt};
    services_.sheets.runModal(std::move(alert), [&app = services_.app](int) { app.exit(1); });
    return;
  }
  server_ = std::move(server.value());
  std::weak_ptr<Studio> weak = weak_from_this();
  MainQueue& queue = services_.queue;
  server_->start([weak, &queue](std::optional<Error> error) {
    queue.post([weak, error = std::move(error)] {
      if (auto self = weak.lock()) self->finishLaunching(error);
    });
  });
}

void Studio::finishLaunching(const std::optional<Error>& startError) {
  if (started_) return;
  if (startError) {
    if (selfTest().running()) {
      services_.app.writeError(std::string(kPortUnavailable) + startError->localizedDescription() + "\n");
      services_.app.exit(75);
      return;
    }
    Alert alert{std::string(kServerFailedTitle), startError->localizedDescription(), {}, std::nullopt};
    services_.sheets.runModal(std::move(alert), [&app = services_.app](int) { app.exit(1); });
    return;
  }
  started_ = true;
  restoringSessions_ = true;

  std::vector<WindowSession> sessions;
  bool stored = false;
  if (!selfTest().running()) {
    auto value = services_.defaults.value(kSessionsKey);
    const auto* array = value ? value->if_array() : nullptr;
    // One element that is not a record spoils the whole array.
    if (array && std::all_of(array->begin(), array->end(), [](const auto& v) { return v.is_object(); })) {
      stored = true;
      for (const auto& record : *array) {
        if (auto session = WindowSession::fromRecord(record)) sessions.push_back(std::move(*session));
      }
    }
  }

  restoreSessions(std::make_shared<std::vector<WindowSession>>(std::move(sessions)), 0, stored);
}

// Restores run one after another: a restore may wait for an answer.
void Studio::restoreSessions(std::shared_ptr<std::vector<WindowSession>> sessions, std::size_t index, bool stored) {
  if (index < sessions->size()) {
    std::weak_ptr<Studio> weak = weak_from_this();
    restore((*sessions)[index], [weak, sessions, index, stored] {
      if (auto self = weak.lock()) self->restoreSessions(sessions, index + 1, stored);
    });
    return;
  }
  openPendingAndFinish(stored);
}

void Studio::openPendingAndFinish(bool sessionsStored) {
  tabActions_.arrangeRestoredTabs();
  openPendingFiles();
  if (documents_.empty()) {
    createWindow(WindowSession::fresh(), (sessionsStored || selfTest().running()) ? Bootstrap::newDocument("new")
                                                                      : Bootstrap::restoreActive());
  }
  restoringSessions_ = false;
  persistSessions();
}

}  // namespace zorla
