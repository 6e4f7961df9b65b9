// Version links: a link to a saved version of a project, opened anywhere on
// the desktop, finds or opens the window of its project, waits until that
// window's page is ready and hands the link to the page, which shows the
// version. Every failure ends in one refusal alert.
#include <utility>

#include "main/links/VersionLink.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/BoundedFile.h"

namespace zorla {

namespace {

constexpr const char* kCannotOpen = "This version link cannot be opened.";
constexpr const char* kNotALink = "It is not a Zorla version link.";
constexpr const char* kNotFound =
    "Open the project it belongs to, then use the link again. The saved version stays on this computer.";
constexpr const char* kNotReady = "Zorla could not finish opening the project.";
constexpr const char* kPageCall = "return await window.__studioNative('version-link',value);";
constexpr std::size_t kRecentSearched = 10;
constexpr std::size_t kMaxEntryBytes = 64 * 1024;

}  // namespace

static_assert(Studio::versionScheme == VersionLink::kScheme);

void Studio::registerVersionLinks() {
  if (!services_.links) return;
  std::weak_ptr<Studio> weak = weak_from_this();
  services_.links->deliverLinks(versionScheme, [weak](std::string link) {
    if (auto self = weak.lock()) self->receiveLink(std::move(link));
  });
}

void Studio::receiveLink(std::string link) {
  if (link.empty()) return;
  openVersionLink(std::move(link), 0, false);
}

std::optional<std::string> Studio::versionLinkDocument(std::string_view link) { return VersionLink::documentId(link); }

void Studio::openVersionLink(std::string link, int attempt, bool searched) {
  auto documentId = versionLinkDocument(link);
  if (!documentId) return refuseVersionLink(kNotALink);

  std::weak_ptr<Studio> weak = weak_from_this();
  auto nextAttempt = [weak, link, attempt, searched] {
    if (auto self = weak.lock()) self->openVersionLink(link, attempt + 1, searched);
  };
  // Launch and the window's page share one budget of retries.
  if (!started_) return retry(attempt < kVersionLinkRetries, std::move(nextAttempt));

  if (auto window = projectWindow(*documentId)) {
    if (!window->ready()) return retry(attempt < kVersionLinkRetries, std::move(nextAttempt));
    bringToFront(*window);
    services_.app.activate();
    window->web().callAsync(kPageCall, json::Object{{"value", link}}, [weak](PageResult result) {
      auto self = weak.lock();
      if (self && !result) self->refuseVersionLink(result.error().localizedDescription());
    });
    return;
  }

  if (searched) return refuseVersionLink(kNotFound);
  for (const auto& file : recentProjects()) {
    auto envelope = readProject(file);
    if (!envelope || envelope->id != *documentId) continue;
    if (!openURL(file)) return refuseVersionLink(kNotFound);
    // The new window is found now and waited for until its page is ready.
    return openVersionLink(std::move(link), attempt, true);
  }
  refuseVersionLink(kNotFound);
}

void Studio::retry(bool again, std::function<void()> next) {
  if (!again) return refuseVersionLink(kNotReady);
  services_.queue.after(kVersionLinkRetryDelay, std::move(next));
}

void Studio::refuseVersionLink(std::string_view reason) {
  showAlert(Alert{kCannotOpen, std::string(reason), {}, std::nullopt}, active().get());
}

std::vector<std::filesystem::path> Studio::recentProjects() const {
  if (auto projects = selfTest().recentProjects()) return *projects;
  std::vector<std::filesystem::path> projects;
  if (!services_.recentProjects) return projects;
  for (auto& file : services_.recentProjects->documents()) {
    if (projects.size() == kRecentSearched) break;
    if (ProjectEnvelope::isProjectFile(file)) projects.push_back(std::move(file));
  }
  return projects;
}

std::vector<std::string> Studio::declaredUrlSchemes() const {
  // The entry sits where the editor bundle was found: installed in
  // share/applications beside share/zorla/editor, else in packaging/ beside
  // the source tree's editor/.
  const std::filesystem::path entries[] = {
      resources_ / ".." / ".." / "applications" / "com.dravenholt.Zorla.desktop",
      resources_ / ".." / "packaging" / "zorla.desktop"};
  const BoundedFile::Limit limit{kMaxEntryBytes, Error::own("The desktop entry is not a regular file.", 1),
                                 Error::own("The desktop entry is too large.", 2)};
  for (const auto& entry : entries) {
    auto text = BoundedFile::read(entry.lexically_normal(), limit);
    if (text) return VersionLink::entrySchemes(*text);
  }
  return {};
}

}  // namespace zorla
