/*
 * Carries each request a window makes over to the Studio, or to the Studio's menus, fonts or
 * accent where those hold the answer. Nothing is decided or cached here, so errors and results
 * come back as the Studio gave them. The one method with work of its own is weakHost, which ties
 * references to this host to the Studio's ownership.
 */
#include "main/studio/StudioWindowHost.h"

#include "main/studio/Studio.h"

namespace zorla {

std::weak_ptr<WindowHost> StudioWindowHost::weakHost() {
  // Shares the Studio's lifetime: it lives as long as the Studio does.
  auto studio = studio_.weak_from_this().lock();
  if (!studio) return {};
  // The aliasing constructor shares the Studio's reference count but points at this host. A window
  // that locks the weak pointer therefore keeps the whole Studio alive for as long as it holds the
  // result, and no separate count could ever delete the host.
  return std::shared_ptr<WindowHost>(studio, this);
}
StudioServices& StudioWindowHost::services() { return studio_.services(); }
MainQueue& StudioWindowHost::queue() { return studio_.queue(); }
SelfTestHooks& StudioWindowHost::selfTest() { return studio_.selfTest(); }
const std::filesystem::path& StudioWindowHost::resources() const { return studio_.resources(); }
Pasteboard& StudioWindowHost::nodePasteboard() { return studio_.nodePasteboard(); }

void StudioWindowHost::showError(std::string_view title, const Error& error, DocumentWindow* window) {
  studio_.showError(title, error, window);
}
void StudioWindowHost::showFileError(std::string_view title, const std::filesystem::path& file, const Error& error,
                                     DocumentWindow* window) {
  studio_.showFileError(title, file, error, window);
}
void StudioWindowHost::showAlert(Alert alert, DocumentWindow* window) { studio_.showAlert(std::move(alert), window); }

// This is the Studio's live list, not a copy. Creating or closing a window changes it, so a loop
// that may do either needs its own snapshot first.
const std::vector<std::shared_ptr<DocumentWindow>>& StudioWindowHost::documents() const { return studio_.documents(); }
bool StudioWindowHost::isKey(const DocumentWindow& window) const { return studio_.isKey(window); }
void StudioWindowHost::windowBecameKey(DocumentWindow& window) { studio_.windowBecameKey(window); }
void StudioWindowHost::windowResignedKey(DocumentWindow& window) { studio_.windowResignedKey(window); }
// The Studio drops the window from its list here, but holds it until the next turn of the queue,
// because the window is still inside its own close handling.
void StudioWindowHost::closed(DocumentWindow& window) { studio_.closed(window); }
// Does nothing during a self-test or while sessions are being restored.
void StudioWindowHost::persistSessions() { studio_.persistSessions(); }
void StudioWindowHost::menuInputsChanged() { studio_.menus().menuInputsChanged(); }
TabGroups& StudioWindowHost::tabs() { return studio_.tabs(); }
void StudioWindowHost::followPageAppearance(Appearance::Mode mode) { studio_.followPageAppearance(mode); }

void StudioWindowHost::command(std::string_view id) { studio_.command(id); }
Result<void> StudioWindowHost::chooseOpen(const std::shared_ptr<DocumentWindow>& window,
                                          std::function<void()> completion) {
  return studio_.chooseOpen(window, std::move(completion));
}
// True also when the project was already open and its window only came forward.
Result<bool> StudioWindowHost::openRaw(std::string_view raw) { return studio_.openRaw(raw); }
Result<json::Array> StudioWindowHost::installedFaces(std::string_view family) { return studio_.fonts().installedFaces(family); }
json::Array StudioWindowHost::installedFontFiles(std::string_view family) { return studio_.fonts().installedFontFiles(family); }

// On false the alert has already been shown, so the window need not show another.
bool StudioWindowHost::openURL(const std::filesystem::path& file) { return studio_.openURL(file); }
bool StudioWindowHost::offerSharedFile(const std::filesystem::path& file) { return studio_.offerSharedFile(file); }
std::optional<std::string> StudioWindowHost::systemAccent() const { return studio_.accent().systemAccent(); }

}  // namespace zorla
