// The versions of a document window's saved file: listing them, handing one
// (or the saved file itself) to the page, and the version browser sheet.
#include <algorithm>
#include <utility>

#include "main/studio/Studio.h"
#include "main/versions/VersionBrowser.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/ProjectFileSafety.h"

namespace zorla {

namespace {

constexpr std::string_view kRestoreTitle = "Unable to restore this version";
constexpr std::string_view kRevertTitle = "Unable to revert";

Error otherProject() { return Error::own("This version belongs to another project.", 6); }

}  // namespace

std::vector<FileVersion> DocumentWindow::systemVersions() const {
  if (!session_.file) return {};
  auto versions = host_.services().versions.versions(*session_.file);
  // Newest first; an undated version counts as the distant past, and equal
  // dates keep the store's order.
  std::stable_sort(versions.begin(), versions.end(),
                   [](const FileVersion& a, const FileVersion& b) { return a.modified > b.modified; });
  return versions;
}

Result<void> DocumentWindow::restoreBytes(std::string_view bytes, std::string_view request,
                                          std::function<void()> completion) {
  auto project = Studio::project(bytes);
  if (!project) return project.error();
  if (!state_ || state_->id != project->id) return otherProject();
  json::Object arguments{{"request", std::string(request)}, {"raw", std::move(project->raw)}};
  std::weak_ptr<DocumentWindow> weak = weak_from_this();
  web_->callAsync(kRestoreCall, arguments, [weak, completion = std::move(completion)](PageResult result) {
    if (result) {
      if (completion) completion();
      return;
    }
    auto self = weak.lock();
    if (self && !self->isClosed()) self->host().showError(kRestoreTitle, result.error(), self.get());
  });
  return {};
}

void DocumentWindow::restoreSystemVersion(const FileVersion& version) {
  auto bytes = ProjectFileSafety::readBounded(version.file);
  auto restored = bytes ? restoreBytes(*bytes) : Result<void>(bytes.error());
  if (!restored && !bytes) return host_.showFileError(kRestoreTitle, version.file, restored.error(), this);
  if (!restored) host_.showError(kRestoreTitle, restored.error(), this);
}

void DocumentWindow::revertToSaved() {
  if (!session_.file) return;
  auto bytes = ProjectFileSafety::readBounded(*session_.file);
  if (!bytes) return host_.showFileError(kRevertTitle, *session_.file, bytes.error(), this);
  std::string revision = ProjectFileSafety::fingerprint(*bytes);
  std::weak_ptr<DocumentWindow> weak = weak_from_this();
  auto reverted = restoreBytes(*bytes, "revert", [weak, revision] {
    auto self = weak.lock();
    if (!self) return;
    // A later save compares against the file that was loaded.
    WindowSession session = self->session();
    session.fingerprint = revision;
    self->setSession(std::move(session));
  });
  if (!reverted) host_.showError(kRevertTitle, reverted.error(), this);
}

void DocumentWindow::browseVersions() {
  if (!session_.file) return;
  if (!host_.services().versionBrowsers) {
    return host_.showError("Unable to browse versions", Error::own("No version browser is available.", 1), this);
  }
  showVersionBrowser(std::make_shared<VersionBrowser>(*this, systemVersions()));
}

void DocumentWindow::showVersionBrowser(std::shared_ptr<VersionBrowser> browser) {
  if (versionBrowser_) versionBrowser_->done();
  versionBrowser_ = std::move(browser);
  std::weak_ptr<DocumentWindow> weak = weak_from_this();
  const VersionBrowser* shown = versionBrowser_.get();
  versionBrowser_->beginSheet([weak, shown] {
    auto self = weak.lock();
    if (!self || self->versionBrowser_.get() != shown) return;
    // The sheet may end from inside the browser's own handlers: it is let go
    // on the next turn.
    auto old = std::move(self->versionBrowser_);
    self->host().queue().post([old] {});
  });
}

}  // namespace zorla
