/*
 * Answers the live service and the versions by forwarding to one DocumentWindow, or through
 * window_.host() to the application's services. It keeps no data itself, so an answer reflects the
 * window at the time of the call. Changes to the session follow one pattern: copy it, replace a
 * single field, and hand the whole value back to setSession.
 */
#include "main/window/WindowLiveAndVersionsHost.h"

#include <utility>

#include "main/window/DocumentWindow.h"

namespace zorla {

// A weak reference to the window itself: holding it does not keep the window alive, and it expires
// once the last shared owner is gone.
std::weak_ptr<void> WindowLiveAndVersionsHost::lifetime() { return window_.weak_from_this(); }

WebPort& WindowLiveAndVersionsHost::web() { return window_.web(); }

WindowPort& WindowLiveAndVersionsHost::window() { return window_.window(); }

MainQueue& WindowLiveAndVersionsHost::queue() { return window_.host().queue(); }

Sheets& WindowLiveAndVersionsHost::sheets() { return window_.host().services().sheets; }

SelfTestHooks& WindowLiveAndVersionsHost::selfTest() { return window_.host().selfTest(); }

bool WindowLiveAndVersionsHost::isClosed() const { return window_.isClosed(); }

std::optional<std::filesystem::path> WindowLiveAndVersionsHost::savedFile() const { return window_.session().file; }

// The revision is kept in the session's fingerprint field, the one savedRevision reads back.
// Starting from a copy of the session keeps its other fields as they were.
void WindowLiveAndVersionsHost::setSavedRevision(std::string revision) {
  WindowSession session = window_.session();
  session.fingerprint = std::move(revision);
  window_.setSession(std::move(session));
}

// Takes the id from the window's current state, not from the session's documentId, and gives
// nullopt while there is no state.
std::optional<std::string> WindowLiveAndVersionsHost::documentId() const {
  if (!window_.state()) return std::nullopt;
  return window_.state()->id;
}

BackgroundQueue* WindowLiveAndVersionsHost::background() { return window_.host().services().background; }

bool WindowLiveAndVersionsHost::ready() const { return window_.ready(); }

bool WindowLiveAndVersionsHost::saveInFlight() const { return window_.saveInFlight(); }

bool WindowLiveAndVersionsHost::closing() const { return window_.closing(); }

bool WindowLiveAndVersionsHost::showsSheet() const { return window_.showsSheet(); }

std::optional<std::string> WindowLiveAndVersionsHost::savedRevision() const { return window_.session().fingerprint; }

bool WindowLiveAndVersionsHost::sharesLive() const { return window_.session().shareLive; }

void WindowLiveAndVersionsHost::setSharesLive(bool share) {
  WindowSession session = window_.session();
  session.shareLive = share;
  window_.setSession(std::move(session));
}

void WindowLiveAndVersionsHost::persistSessions() { window_.host().persistSessions(); }

// Without a state the document counts as not dirty; the first test also guards the dereference in
// the second.
bool WindowLiveAndVersionsHost::documentDirty() const { return window_.state() && window_.state()->dirty; }

VersionStore& WindowLiveAndVersionsHost::versionStore() { return window_.host().services().versions; }

VersionBrowserViews* WindowLiveAndVersionsHost::versionBrowsers() {
  return window_.host().services().versionBrowsers;
}

// The window's address goes along so that the host knows which window the error belongs to.
void WindowLiveAndVersionsHost::showError(std::string_view title, const Error& error) {
  window_.host().showError(title, error, &window_);
}

void WindowLiveAndVersionsHost::showFileError(std::string_view title, const std::filesystem::path& file,
                                              const Error& error) {
  window_.host().showFileError(title, file, error, &window_);
}

// A change in the versions reaches the host as a change in what its menus depend on.
void WindowLiveAndVersionsHost::versionsChanged() { window_.host().menuInputsChanged(); }

}  // namespace zorla
