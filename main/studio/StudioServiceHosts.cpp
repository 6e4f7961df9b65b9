/*
 * Answers what the colour, font, version link and tab services ask of the application, by passing
 * each question to the Studio and keeping no state besides that reference. Calls meant for pages
 * go through eachReadyWindow, which skips windows still loading. The tab calls name a window by
 * its WindowPort, which documentWindow turns back into the document that owns it. Tab groups live
 * in each window's session, so reading or changing one goes through that session.
 */
#include "main/studio/StudioServiceHosts.h"

#include <utility>

#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

// Expires together with the Studio, so deferred work can test it before calling back into this
// object.
std::weak_ptr<void> StudioServiceHosts::lifetime() { return studio_.weak_from_this(); }

MainQueue& StudioServiceHosts::queue() { return studio_.queue(); }

void StudioServiceHosts::menuInputsChanged() { studio_.menus().menuInputsChanged(); }

AccentSource* StudioServiceHosts::accentSource() { return studio_.services().accentSource; }

void StudioServiceHosts::pushAccentToReadyWindows() {
  eachReadyWindow([](DocumentWindow& window) { window.colors().pushSystemAccent(); });
}

FontRegistry& StudioServiceHosts::fontRegistry() { return studio_.services().fonts; }

void StudioServiceHosts::eachReadyPage(const std::function<void(WebPort&)>& each) {
  eachReadyWindow([&each](DocumentWindow& window) { each(window.web()); });
}

// Windows added during the calls are not visited. Readiness is tested twice because an earlier
// call may have changed it, and the lock keeps a window alive while its own call runs.
void StudioServiceHosts::eachReadyWindow(const std::function<void(DocumentWindow&)>& each) {
  // Collected first: a page call may close or add windows meanwhile.
  std::vector<std::weak_ptr<DocumentWindow>> ready;
  for (const auto& window : studio_.documents()) {
    if (window->ready()) ready.push_back(window);
  }
  for (const auto& entry : ready) {
    if (auto window = entry.lock(); window && window->ready()) each(*window);
  }
}

LinkSource* StudioServiceHosts::linkSource() { return studio_.services().links; }

RecentProjects* StudioServiceHosts::recentProjectList() { return studio_.services().recentProjects; }

// studio_ refers to a non-const Studio even in a const method, so the cast is what selects the
// const overload.
const SelfTestHooks& StudioServiceHosts::selfTest() const { return std::as_const(studio_).selfTest(); }

const std::filesystem::path& StudioServiceHosts::resources() const { return studio_.resources(); }

bool StudioServiceHosts::started() const { return studio_.started(); }

// `loading` means a window has the project but its page is not ready yet, which differs from
// having no window at all.
VersionLinksHost::ProjectWindow StudioServiceHosts::projectWindow(std::string_view documentId) const {
  auto window = studio_.projectWindow(documentId);
  if (!window) return ProjectWindow::none;
  return window->ready() ? ProjectWindow::ready : ProjectWindow::loading;
}

// Precondition: some window shows the project, so projectWindow does not answer `none` for this
// id. The returned page belongs to that window.
WebPort& StudioServiceHosts::bringProjectForward(std::string_view documentId) {
  auto window = studio_.projectWindow(documentId);
  studio_.bringToFront(*window);
  studio_.services().app.activate();
  return window->web();
}

// The reason for a failed read is dropped: an unreadable file and one that holds no project both
// give no value, without an alert.
std::optional<std::string> StudioServiceHosts::projectId(const std::filesystem::path& file) {
  auto envelope = Studio::readProject(file);
  if (!envelope) return std::nullopt;
  return envelope->id;
}

// A false answer has already been shown to the user by openURL.
bool StudioServiceHosts::openProject(const std::filesystem::path& file) { return studio_.openURL(file); }

void StudioServiceHosts::showAlert(Alert alert) { studio_.showAlert(std::move(alert), studio_.active().get()); }

TabGroups& StudioServiceHosts::tabGroups() { return studio_.tabs(); }

// The pointers are borrowed from the open documents, in their order, and must not be kept beyond a
// window's closing.
std::vector<WindowPort*> StudioServiceHosts::tabWindows() {
  std::vector<WindowPort*> windows;
  for (const auto& window : studio_.documents()) windows.push_back(&window->window());
  return windows;
}

// Compares addresses, so only the very port object owned by an open document matches.
DocumentWindow* StudioServiceHosts::documentWindow(const WindowPort& window) const {
  for (const auto& document : studio_.documents()) {
    if (&document->window() == &window) return document.get();
  }
  return nullptr;
}

std::optional<std::string> StudioServiceHosts::sessionId(const WindowPort& window) {
  auto* document = documentWindow(window);
  if (!document) return std::nullopt;
  return document->session().sessionId;
}

// No value covers both a window that is not an open document and a document outside any group.
std::optional<std::string> StudioServiceHosts::tabGroup(const WindowPort& window) {
  auto* document = documentWindow(window);
  return document ? document->session().tabGroup : std::nullopt;
}

void StudioServiceHosts::setTabGroup(WindowPort& window, std::optional<std::string> group) {
  auto* document = documentWindow(window);
  if (!document) return;
  // The session is copied and set back whole, so its other fields keep their values. Passing no
  // group clears the membership.
  WindowSession session = document->session();
  session.tabGroup = std::move(group);
  document->setSession(std::move(session));
}

void StudioServiceHosts::persistSessions() { studio_.persistSessions(); }

}  // namespace zorla
