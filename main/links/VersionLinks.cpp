// Version links: a link to a saved version of a project, opened anywhere on
// the desktop, finds or opens the window of its project, waits until that
// window's page is ready and hands the link to the page, which shows the
// version. Every failure ends in one refusal alert.
#include "main/links/VersionLinks.h"

#include <utility>

#include "main/files/ProjectEnvelope.h"
#include "main/links/VersionLink.h"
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

static_assert(VersionLinks::versionScheme == VersionLink::kScheme);

void VersionLinks::registerVersionLinks() {
  LinkSource* links = host_.linkSource();
  if (!links) return;
  std::weak_ptr<void> alive = host_.lifetime();
  links->deliverLinks(versionScheme, [this, alive](std::string link) {
    if (auto keep = alive.lock()) receiveLink(std::move(link));
  });
}

void VersionLinks::receiveLink(std::string link) {
  if (link.empty()) return;
  openVersionLink(std::move(link), 0, false);
}

std::optional<std::string> VersionLinks::versionLinkDocument(std::string_view link) {
  return VersionLink::documentId(link);
}

void VersionLinks::openVersionLink(std::string link, int attempt, bool searched) {
  auto documentId = versionLinkDocument(link);
  if (!documentId) return refuseVersionLink(kNotALink);

  std::weak_ptr<void> alive = host_.lifetime();
  auto nextAttempt = [this, alive, link, attempt, searched] {
    if (auto keep = alive.lock()) openVersionLink(link, attempt + 1, searched);
  };
  // Launch and the window's page share one budget of retries.
  if (!host_.started()) return retry(attempt < kVersionLinkRetries, std::move(nextAttempt));

  if (auto shown = host_.projectWindow(*documentId); shown != VersionLinksHost::ProjectWindow::none) {
    if (shown == VersionLinksHost::ProjectWindow::loading) {
      return retry(attempt < kVersionLinkRetries, std::move(nextAttempt));
    }
    WebPort& page = host_.bringProjectForward(*documentId);
    page.callAsync(kPageCall, json::Object{{"value", link}}, [this, alive](PageResult result) {
      auto keep = alive.lock();
      if (keep && !result) refuseVersionLink(result.error().localizedDescription());
    });
    return;
  }

  if (searched) return refuseVersionLink(kNotFound);
  for (const auto& file : recentProjects()) {
    if (host_.projectId(file) != *documentId) continue;
    if (!host_.openProject(file)) return refuseVersionLink(kNotFound);
    // The new window is found now and waited for until its page is ready.
    return openVersionLink(std::move(link), attempt, true);
  }
  refuseVersionLink(kNotFound);
}

void VersionLinks::retry(bool again, std::function<void()> next) {
  if (!again) return refuseVersionLink(kNotReady);
  host_.queue().after(kVersionLinkRetryDelay, std::move(next));
}

void VersionLinks::refuseVersionLink(std::string_view reason) {
  host_.showAlert(Alert{kCannotOpen, std::string(reason), {}, std::nullopt});
}

std::vector<std::filesystem::path> VersionLinks::recentProjects() const {
  if (auto projects = host_.selfTest().recentProjects()) return *projects;
  std::vector<std::filesystem::path> projects;
  RecentProjects* recents = host_.recentProjectList();
  if (!recents) return projects;
  for (auto& file : recents->documents()) {
    if (projects.size() == kRecentSearched) break;
    if (ProjectEnvelope::isProjectFile(file)) projects.push_back(std::move(file));
  }
  return projects;
}

std::vector<std::string> VersionLinks::declaredUrlSchemes() const {
  // The entry sits where the editor bundle was found: installed in
  // share/applications beside share/zorla/editor, else in packaging/ beside
  // the source tree's editor/.
  const std::filesystem::path& resources = host_.resources();
  const std::filesystem::path entries[] = {
      resources / ".." / ".." / "applications" / "com.dravenholt.Zorla.desktop",
      resources / ".." / "packaging" / "zorla.desktop"};
  const BoundedFile::Limit limit{kMaxEntryBytes, Error::own("The desktop entry is not a regular file.", 1),
                                 Error::own("The desktop entry is too large.", 2)};
  for (const auto& entry : entries) {
    auto text = BoundedFile::read(entry.lexically_normal(), limit);
    if (text) return VersionLink::entrySchemes(*text);
  }
  return {};
}

}  // namespace zorla
