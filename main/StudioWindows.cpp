// The open windows and their sessions' life beyond the process.
#include <algorithm>
#include <utility>

#include "main/Bootstrap.h"
#include "main/DocumentWindow.h"
#include "main/Studio.h"

namespace zorla {

std::shared_ptr<DocumentWindow> Studio::createWindow(WindowSession session, zorla::json::Object bootstrap) {
  auto window = std::make_shared<DocumentWindow>(*this, std::move(session), std::move(bootstrap));
  documents_.push_back(window);
  window->load();
  if (smoke()) {
    // Self-test windows stay out of the user's way: shown, never raised.
    window->window().show();
  } else {
    window->window().present();
    services_.app.activate();
  }
  persistSessions();
  menuInputsChanged();
  return window;
}

// Sessions come back as their page's local recovery copy, which keeps their
// document, file binding and frame; reopening from the project file itself
// needs the project reader and arrives with it.
void Studio::restore(const WindowSession& session, std::function<void()> done) {
  createWindow(session, Bootstrap::recovery(session.documentId.value_or(""), session.dirty));
  if (done) done();
}

void Studio::persistSessions() {
  if (smoke() || restoringSessions_) return;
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
  menuInputsChanged();
}

bool Studio::applicationShouldHandleReopen(bool hasVisibleWindows) {
  if (hasVisibleWindows) return true;
  if (auto window = active()) {
    window->window().present();
    return true;
  }
  createWindow(WindowSession::fresh(), Bootstrap::newDocument("new"));
  return true;
}


}  // namespace zorla
