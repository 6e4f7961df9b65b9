/*
 * Loads one version at a time into a preview and runs the sheet around it. Each selection passes
 * through reading, parsing and drawing, and a failure at any step leads to one unreadable state
 * with Restore disabled. Ending the sheet goes through the sheets' record back to sheetEnded(),
 * which closes the view and tells the owner. The browser must be held by a shared pointer before
 * beginSheet(), because the sheet's callback reaches it through a weak one.
 */
#include "main/versions/VersionBrowser.h"

#include <utility>

#include "main/ports/Sheets.h"
#include "main/ports/WindowPort.h"
#include "main/versions/VersionDate.h"
#include "main/versions/WindowVersions.h"
#include "projectmodel/IxaProject.h"
#include "projectmodel/ProjectFileSafety.h"
#include "projectmodel/render/IxaPreview.h"

namespace zorla {

VersionBrowser::VersionBrowser(WindowVersions& owner, std::vector<FileVersion> versions)
    : owner_(owner), host_(owner.host()), alive_(owner.host().lifetime()),
      sheets_(owner.host().sheets()), versions_(std::move(versions)) {
  if (auto* views = host_.versionBrowsers()) view_ = views->make(*this);
  if (view_) {
    std::vector<std::string> titles;
    for (const auto& v : versions_) titles.push_back(VersionDate::title(v.modified));
    view_->setRows(titles);
  }
  if (versions_.empty()) {
    // Returning here leaves selected_ at -1, which makes apply() do nothing.
    detail_ = std::string(kNoVersions);
    if (view_) {
      view_->setDetail(detail_);
      view_->setRestoreEnabled(false);
    }
    return;
  }
  selected_ = 0;
  if (view_) view_->selectRow(0);
  // Called directly, so the first preview does not depend on the view reporting the selection
  // back.
  show(0);
}

VersionBrowser::~VersionBrowser() {
  // A window that goes away with its sheet up takes the sheet's record along.
  if (shown_ && sheetWindow_) sheets_.detachSheet(*sheetWindow_);
  if (view_) view_->close();
}

void VersionBrowser::show(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= versions_.size()) return unreadable();
  auto bytes = ProjectFileSafety::readBounded(versions_[static_cast<std::size_t>(row)].file);
  if (!bytes) return unreadable();
  auto project = IxaProject::parse(*bytes);
  if (!project) return unreadable();
  std::string pdf = IxaPreview::pdf(*project);
  // A readable project still counts as unreadable when it draws to nothing or there is no view to
  // show it.
  if (pdf.empty() || !view_) return unreadable();
  auto pages = view_->showPreview(std::move(pdf));
  if (!pages || *pages <= 0) return unreadable();
  previewPages_ = *pages;
  restore_ = true;
  // The count comes from the project, not the preview: one page reads ", 1 page", two read ", 2
  // pages".
  const std::size_t kept = project->pages.size();
  detail_ = project->name + ", " + std::to_string(kept) + (kept == 1 ? " page" : " pages") + std::string(kSimplified);
  view_->setRestoreEnabled(true);
  view_->setDetail(detail_);
}

void VersionBrowser::unreadable() {
  // The state is reset before the view is checked, so the accessors are right without a view too.
  previewPages_ = 0;
  restore_ = false;
  detail_ = std::string(kUnreadable);
  if (!view_) return;
  view_->clearPreview();
  view_->setRestoreEnabled(false);
  view_->setDetail(detail_);
}

void VersionBrowser::versionRowSelected(int row) {
  selected_ = row;
  show(row);
}

void VersionBrowser::versionBrowserRestore() {
  // Return does what the button does, and nothing while it is disabled.
  if (restore_) apply();
}

void VersionBrowser::beginSheet(std::function<void()> ended) {
  auto owner = alive_.lock();
  if (!owner || shown_) return;
  // Set before attaching, so a second call is ignored while the sheet is up.
  shown_ = true;
  sheetWindow_ = &host_.window();
  ended_ = std::move(ended);
  std::weak_ptr<VersionBrowser> weak = weak_from_this();
  SheetInfo info{std::string(kTitle), view_ ? view_->kind() : std::string()};
  sheets_.attachSheet(host_.window(), std::move(info), [weak](int) {
    if (auto self = weak.lock()) self->sheetEnded();
  });
  if (view_) view_->present(host_.window());
}

void VersionBrowser::sheetEnded() {
  shown_ = false;
  sheetWindow_ = nullptr;
  if (view_) view_->close();
  // The callback is emptied before it runs, so it cannot run twice, and it comes last because it
  // may let go of the browser.
  if (auto ended = std::exchange(ended_, nullptr)) ended();
}

void VersionBrowser::done() {
  // Holds the browser until this returns, even if ending the sheet drops the owner's reference.
  auto keep = weak_from_this().lock();
  auto owner = alive_.lock();
  if (!shown_) return;
  // The sheet's record ends it; without an owner there is no record left.
  if (!owner || !sheets_.endSheet(host_.window(), 0)) sheetEnded();
}

void VersionBrowser::apply() {
  if (selected_ < 0 || static_cast<std::size_t>(selected_) >= versions_.size()) return;
  auto keep = weak_from_this().lock();
  FileVersion version = versions_[static_cast<std::size_t>(selected_)];
  auto owner = alive_.lock();
  done();
  // Checked after done(), since the window may have closed while the sheet was ending.
  if (owner && !host_.isClosed()) owner_.restoreSystemVersion(version);
}

}  // namespace zorla
