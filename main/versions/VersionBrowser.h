#pragma once
// The version browser of one document window: its versions as rows, a
// simplified preview of the selected one drawn from the version's own bytes,
// and Restore, which ends the sheet and hands that version to the window.
// Everything is fixed at construction, which already shows row 0; shown as
// the window's sheet separately. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "main/ports/VersionBrowserView.h"
#include "main/ports/VersionStore.h"

namespace zorla {

class Sheets;
class VersionsHost;
class WindowVersions;

class VersionBrowser final : public std::enable_shared_from_this<VersionBrowser>,
                             private VersionBrowserViewDelegate {
 public:
  static constexpr std::string_view kTitle = "Browse Versions";
  static constexpr std::string_view kNoVersions = "No earlier versions. Saving again records one.";
  static constexpr std::string_view kUnreadable = "This version cannot be read.";
  static constexpr std::string_view kSimplified = ". Preview is simplified.";

  VersionBrowser(WindowVersions& owner, std::vector<FileVersion> versions);
  ~VersionBrowser();
  VersionBrowser(const VersionBrowser&) = delete;
  VersionBrowser& operator=(const VersionBrowser&) = delete;

  std::size_t rows() const { return versions_.size(); }
  const std::vector<FileVersion>& versions() const { return versions_; }
  // The list's selection; -1 for none.
  int selectedRow() const { return selected_; }
  // Loads the preview and the detail line of `row`.
  void show(int row);
  bool restoreEnabled() const { return restore_; }
  const std::string& detail() const { return detail_; }
  // Pages of the preview shown; 0 while none is.
  int previewPageCount() const { return previewPages_; }

  // Shows the browser as the owner's attached sheet; `ended` runs once the
  // sheet ends, however it ends.
  void beginSheet(std::function<void()> ended);
  bool sheetShown() const { return shown_; }
  // Ends the sheet without restoring.
  void done();
  // Ends the sheet, then restores the selected version into the owner.
  void apply();

 private:
  void versionRowSelected(int row) override;
  void versionBrowserDone() override { done(); }
  void versionBrowserRestore() override;
  void unreadable();
  void sheetEnded();

  // The owner's window holds its versions service: while `alive_` locks,
  // `owner_` is there.
  WindowVersions& owner_;
  VersionsHost& host_;
  std::weak_ptr<void> alive_;
  // The application's, so it outlives the owner.
  Sheets& sheets_;
  std::vector<FileVersion> versions_;
  std::unique_ptr<VersionBrowserView> view_;
  int selected_ = -1;
  bool restore_ = false;
  std::string detail_;
  int previewPages_ = 0;
  bool shown_ = false;
  // The owner's window while the sheet is recorded on it; the owner's
  // window outlives its browser.
  WindowPort* sheetWindow_ = nullptr;
  std::function<void()> ended_;
};

}  // namespace zorla
