// The versions of a document window's saved file: listing them, handing one
// (or the saved file itself) to the page, and the version browser sheet.
#include "main/versions/WindowVersions.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "main/files/ProjectEnvelope.h"
#include "main/ports/MainQueue.h"
#include "main/ports/SelfTestHooks.h"
#include "main/ports/WebPort.h"
#include "main/versions/VersionBrowser.h"
#include "projectmodel/ProjectFileSafety.h"

namespace zorla {

namespace {

constexpr std::string_view kRestoreTitle = "Unable to restore this version";
constexpr std::string_view kRevertTitle = "Unable to revert";

Error otherProject() { return Error::own("This version belongs to another project.", 6); }

}  // namespace

WindowVersions::~WindowVersions() = default;

void WindowVersions::recordSystemVersion(const std::filesystem::path& file, std::string_view replacement) {
  // Self-test runs keep no versions, except the one that checks them.
  if (host_.selfTest().leavesSavedFilesAlone()) return;
  std::error_code ec;
  // A first save has nothing to keep.
  if (!std::filesystem::exists(file, ec)) return;
  // Saving what the file already holds replaces nothing worth keeping.
  if (auto current = ProjectFileSafety::readBounded(file); current && *current == replacement) return;
  // A version that cannot be kept does not stop the save.
  // Revert To shows the new version at once.
  if (host_.versionStore().addVersion(file)) host_.versionsChanged();
}

std::vector<FileVersion> WindowVersions::systemVersions() const {
  const auto file = host_.savedFile();
  if (!file) return {};
  auto versions = host_.versionStore().versions(*file);
  // Newest first; an undated version counts as the distant past, and equal
  // dates keep the store's order.
  std::stable_sort(versions.begin(), versions.end(),
                   [](const FileVersion& a, const FileVersion& b) { return a.modified > b.modified; });
  return versions;
}

Result<void> WindowVersions::restoreBytes(std::string_view bytes, std::string_view request,
                                          std::function<void()> completion) {
  auto project = ProjectEnvelope::check(bytes);
  if (!project) return project.error();
  if (host_.documentId() != project->id) return otherProject();
  json::Object arguments{{"request", std::string(request)}, {"raw", std::move(project->raw)}};
  host_.web().callAsync(kRestoreCall, arguments,
                        [this, weak = host_.lifetime(), completion = std::move(completion)](PageResult result) {
                          if (result) {
                            if (completion) completion();
                            return;
                          }
                          auto self = weak.lock();
                          if (self && !host_.isClosed()) host_.showError(kRestoreTitle, result.error());
                        });
  return {};
}

void WindowVersions::restoreSystemVersion(const FileVersion& version) {
  auto bytes = ProjectFileSafety::readBounded(version.file);
  auto restored = bytes ? restoreBytes(*bytes) : Result<void>(bytes.error());
  if (!restored && !bytes) return host_.showFileError(kRestoreTitle, version.file, restored.error());
  if (!restored) host_.showError(kRestoreTitle, restored.error());
}

void WindowVersions::revertToSaved() {
  const auto file = host_.savedFile();
  if (!file) return;
  auto bytes = ProjectFileSafety::readBounded(*file);
  if (!bytes) return host_.showFileError(kRevertTitle, *file, bytes.error());
  std::string revision = ProjectFileSafety::fingerprint(*bytes);
  auto reverted = restoreBytes(*bytes, "revert", [this, weak = host_.lifetime(), revision] {
    auto self = weak.lock();
    if (!self) return;
    // A later save compares against the file that was loaded.
    host_.setSavedRevision(revision);
  });
  if (!reverted) host_.showError(kRevertTitle, reverted.error());
}

void WindowVersions::browseVersions() {
  if (!host_.savedFile()) return;
  if (!host_.versionBrowsers()) {
    return host_.showError("Unable to browse versions", Error::own("No version browser is available.", 1));
  }
  showVersionBrowser(std::make_shared<VersionBrowser>(*this, systemVersions()));
}

void WindowVersions::showVersionBrowser(std::shared_ptr<VersionBrowser> browser) {
  if (versionBrowser_) versionBrowser_->done();
  versionBrowser_ = std::move(browser);
  const VersionBrowser* shown = versionBrowser_.get();
  versionBrowser_->beginSheet([this, weak = host_.lifetime(), shown] {
    auto self = weak.lock();
    if (!self || versionBrowser_.get() != shown) return;
    // The sheet may end from inside the browser's own handlers: it is let go
    // on the next turn.
    auto old = std::move(versionBrowser_);
    host_.queue().post([old] {});
  });
}

}  // namespace zorla
