// The open windows and their sessions' life beyond the process.
#include <algorithm>
#include <utility>

#include "main/bridge/Bootstrap.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/ErrorWords.h"

namespace zorla {

std::shared_ptr<DocumentWindow> Studio::createWindow(WindowSession session, zorla::json::Object bootstrap) {
  auto window = std::make_shared<DocumentWindow>(windowHost_, std::move(session), std::move(bootstrap));
  documents_.push_back(window);
  tabs_.opened(window->window());
  window->load();
  if (selfTest().running()) {
    // Self-test windows stay out of the user's way: shown, never raised.
    window->window().show();
  } else {
    window->window().present();
    services_.app.activate();
  }
  persistSessions();
  menus_.menuInputsChanged();
  return window;
}

namespace {
constexpr const char* kCannotReopen = "The saved project cannot be reopened.";
constexpr const char* kTryRecovery =
    "\nYou can try its last local recovery copy, which may include previously discarded changes.";
constexpr const char* kOpenLocalRecovery = "Open Local Recovery";
constexpr const char* kSkip = "Skip";
}  // namespace

// A saved session reopens from its file; one with unsaved changes (or no
// file) from the page's local recovery copy. A file that can no longer be
// read asks whether to try the recovery copy; `done` runs once the window
// exists or the session was skipped, so later restores wait for the answer.
void Studio::restore(const WindowSession& session, std::function<void()> done) {
  if ((session.reopenFromFile || !session.dirty) && session.file) {
    auto envelope = readProject(*session.file);
    if (envelope) {
      WindowSession reopened = session;
      reopened.documentId = envelope->id;
      reopened.dirty = false;
      reopened.reopenFromFile = false;
      createWindow(std::move(reopened), Bootstrap::file(envelope->raw, false));
      if (done) done();
      return;
    }
    Alert alert{kCannotReopen, ErrorWords::aboutFile(*session.file, envelope.error()) + kTryRecovery,
                {kOpenLocalRecovery, kSkip}, 1};
    std::weak_ptr<Studio> weak = weak_from_this();
    services_.sheets.runModal(std::move(alert), [weak, session, done = std::move(done)](int button) {
      auto self = weak.lock();
      if (!self) return;
      if (button == 0) {
        WindowSession recovered = session;
        recovered.file.reset();
        recovered.dirty = true;
        recovered.reopenFromFile = false;
        self->createWindow(recovered, Bootstrap::recovery(session.documentId.value_or(""), true));
      }
      if (done) done();
    });
    return;
  }
  createWindow(session, Bootstrap::recovery(session.documentId.value_or(""), session.dirty));
  if (done) done();
}

void Studio::persistSessions() {
  if (selfTest().running() || restoringSessions_) return;
  // A quit keeps the groups it captured when it began.
  if (!quitting_) tabActions_.captureTabGroups();
  zorla::json::Array records;
  if (quitting_) {
    for (const auto& s : quitSessions_) records.emplace_back(s.record());
  }
  for (const auto& w : documents_) records.emplace_back(w->session().record());
  // Writing the defaults is not checked: the next change writes them again.
  (void)services_.defaults.set(kSessionsKey, std::move(records));
}

void Studio::closed(DocumentWindow& window) {
  lastClosed_ = window.session();
  tabs_.closed(window.window());
  if (key_ == &window) key_ = nullptr;
  if (main_ == &window) main_ = nullptr;
  auto found = std::find_if(documents_.begin(), documents_.end(), [&](const auto& w) { return w.get() == &window; });
  if (found != documents_.end()) {
    // The window is still inside its own close handling: let it go on the
    // next turn, not under its feet.
    services_.queue.post([keep = *found] {});
  }
  std::erase_if(documents_, [&](const auto& w) { return w.get() == &window; });
  persistSessions();
  menus_.menuInputsChanged();
}

std::optional<WindowSession> Studio::sessionForQuit(const DocumentWindow& window) const {
  WindowSession session = window.session();
  if (window.lastCloseDiscarded()) {
    // Discarded changes without a file leave nothing to reopen; with one,
    // the file's content comes back, not the discarded recovery copy.
    if (!session.file) return std::nullopt;
    session.reopenFromFile = true;
    session.dirty = false;
  }
  return session;
}

void Studio::reopenClosed() {
  if (!lastClosed_) return;
  WindowSession session = std::exchange(lastClosed_, std::nullopt).value();
  auto bootstrap = Bootstrap::recovery(session.documentId.value_or(""), session.dirty);
  createWindow(std::move(session), std::move(bootstrap));
}

bool Studio::applicationShouldHandleReopen(bool hasVisibleWindows) {
  if (hasVisibleWindows) return true;
  if (auto window = active()) {
    // Hide minimises every window; coming back brings back every minimised
    // one, the window to act on in front.
    for (const auto& other : documents_) {
      if (other != window && other->window().isMinimized()) other->window().present();
    }
    window->window().present();
    return true;
  }
  createWindow(WindowSession::fresh(), Bootstrap::newDocument("new"));
  return true;
}

}  // namespace zorla
