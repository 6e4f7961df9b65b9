/*
 * Gives a save access to one window and to the application services behind it. What is on show
 * comes from window_.state(), while the file, document and revision the window is bound to come
 * from window_.session(), so the two can be compared. Each setBound method changes one field in a
 * copy of the session and passes the copy to setSession.
 */
#include "main/window/WindowSaveHost.h"

#include <utility>

#include "main/window/DocumentWindow.h"

namespace zorla {

WindowPort& WindowSaveHost::window() { return window_.window(); }

WebPort& WindowSaveHost::web() { return window_.web(); }

bool WindowSaveHost::isClosed() const { return window_.isClosed(); }

bool WindowSaveHost::ready() const { return window_.ready(); }

// The document on show, or nullopt while the window has no state. boundDocument reads the
// session's documentId instead.
std::optional<std::string> WindowSaveHost::shownDocument() const {
  const auto& state = window_.state();
  if (!state) return std::nullopt;
  return state->id;
}

bool WindowSaveHost::saveInFlight() const { return window_.saveInFlight(); }

void WindowSaveHost::setSaveInFlight(bool value) { window_.setSaveInFlight(value); }

const std::optional<std::filesystem::path>& WindowSaveHost::boundFile() const { return window_.session().file; }

const std::optional<std::string>& WindowSaveHost::boundDocument() const { return window_.session().documentId; }

const std::optional<std::string>& WindowSaveHost::boundRevision() const { return window_.session().fingerprint; }

void WindowSaveHost::setBoundFile(std::filesystem::path file) {
  auto s = window_.session();
  s.file = std::move(file);
  window_.setSession(s);
}

// Accepts nullopt, which clears the binding; the setters for file and revision take plain values
// and can only replace.
void WindowSaveHost::setBoundDocument(std::optional<std::string> documentId) {
  auto s = window_.session();
  s.documentId = std::move(documentId);
  window_.setSession(s);
}

// Writes the same fingerprint field that WindowLiveAndVersionsHost::savedRevision reads.
void WindowSaveHost::setBoundRevision(std::string revision) {
  auto s = window_.session();
  s.fingerprint = std::move(revision);
  window_.setSession(s);
}

// Collects the files bound to the other windows, leaving out this window by address and those
// without a file. With this window on a, a second on b and a third never saved, the result holds
// just b. Two other windows on one file give two entries.
std::vector<std::filesystem::path> WindowSaveHost::otherWindowFiles() const {
  std::vector<std::filesystem::path> files;
  for (const auto& other : window_.host().documents()) {
    if (other.get() == &window_ || !other->session().file) continue;
    files.push_back(*other->session().file);
  }
  return files;
}

void WindowSaveHost::recordSystemVersion(const std::filesystem::path& file, std::string_view replacement) {
  window_.versions().recordSystemVersion(file, replacement);
}

void WindowSaveHost::noteRecent(const std::filesystem::path& file) { window_.host().services().recents.note(file); }

void WindowSaveHost::persistSessions() { window_.host().persistSessions(); }

void WindowSaveHost::showFileError(std::string_view title, const std::filesystem::path& file, const Error& error) {
  window_.host().showFileError(title, file, error, &window_);
}

MainQueue& WindowSaveHost::queue() { return window_.host().queue(); }

Panels& WindowSaveHost::panels() { return window_.host().services().panels; }

Sheets& WindowSaveHost::sheets() { return window_.host().services().sheets; }

SelfTestHooks& WindowSaveHost::selfTest() { return window_.host().selfTest(); }

}  // namespace zorla
