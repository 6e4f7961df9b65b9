// Quitting: our own terminate-now / cancel / later protocol. A quit closes
// the windows one at a time, each through its close question, and any window
// that refuses cancels the whole quit.
#include <algorithm>
#include <utility>

#include "main/delivery/ClipboardShare.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {
}  // namespace

void Studio::terminate() {
  if (applicationShouldTerminate() == TerminateReply::now) replyToApplicationShouldTerminate(true);
}

Studio::TerminateReply Studio::applicationShouldTerminate() {
  if (selfTest().quitsAtOnce()) return TerminateReply::now;
  if (!quitting_) {
    // While every window is still open.
    tabActions_.captureTabGroups();
    quitting_ = true;
    quitSessions_.clear();
    std::vector<std::weak_ptr<DocumentWindow>> snapshot(documents_.begin(), documents_.end());
    std::weak_ptr<Studio> weak = weak_from_this();
    services_.queue.post([weak, snapshot = std::move(snapshot)]() mutable {
      if (auto self = weak.lock()) self->closeForQuit(std::move(snapshot));
    });
  }
  // A second request while the sequence runs starts nothing.
  return TerminateReply::later;
}

void Studio::closeForQuit(std::vector<std::weak_ptr<DocumentWindow>> windows) {
  if (windows.empty()) {
    quitting_ = false;
    selfTest().quitEnded(true);
    return replyToApplicationShouldTerminate(true);
  }
  auto first = windows.front().lock();
  windows.erase(windows.begin());
  bool open = first && std::find(documents_.begin(), documents_.end(), first) != documents_.end();
  // Closed meanwhile: nothing to ask.
  if (!open) return closeForQuit(std::move(windows));

  std::weak_ptr<Studio> weakStudio = weak_from_this();
  std::weak_ptr<DocumentWindow> weakWindow = first;
  first->requestClose([weakStudio, weakWindow, rest = std::move(windows)](bool allowed) mutable {
    auto self = weakStudio.lock();
    if (!self) return;
    auto window = weakWindow.lock();
    if (allowed && window) {
      if (auto session = self->sessionForQuit(*window)) self->quitSessions_.push_back(std::move(*session));
      window->setApproved(true);
      // Its close handler stores the sessions gathered so far and the open windows.
      window->window().close();
      return self->closeForQuit(std::move(rest));
    }
    if (allowed) return self->closeForQuit(std::move(rest));
    self->quitting_ = false;
    self->quitSessions_.clear();
    self->persistSessions();
    self->replyToApplicationShouldTerminate(false);
    self->selfTest().quitEnded(false);
  });
}

void Studio::replyToApplicationShouldTerminate(bool shouldTerminate) {
  if (!shouldTerminate) return;
  applicationWillTerminate();
  services_.app.exit(0);
}

void Studio::applicationWillTerminate() {
  selfTest().terminating();
  // The clipboard's offer ends with the application: its shared file goes.
  clipboardShare_.reset();
}

}  // namespace zorla
