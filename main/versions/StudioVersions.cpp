// File > Revert To: the saved file, the version browser and the active
// window's newest versions, rebuilt whenever what it would list changes.
#include <algorithm>

#include "main/studio/Studio.h"
#include "main/versions/VersionDate.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

void Studio::versionItems(Menu& menu) {
  menu.removeAllItems();
  add(menu, "Last Saved File", "native-revert", "");
  add(menu, "Browse All Versions\u2026", "native-browse-versions", "");
  auto window = active();
  std::vector<FileVersion> versions = window ? window->systemVersions() : std::vector<FileVersion>{};
  menu.addSeparator();
  // The smaller of the two counts bounds the loop, so a short list is never indexed past its end.
  // Items keep the order systemVersions() returned.
  const std::size_t shown = std::min(versions.size(), kVersionItems);
  for (std::size_t i = 0; i < shown; ++i) {
    auto item = menu.addItem(VersionDate::title(versions[i].modified), "restoreVersion:", "");
    item->target = this;
    item->representedObject = versions[i];
  }
  // This tests the full list, so the disabled placeholder appears both without a window and for a
  // window that has no versions.
  if (versions.empty()) menu.addItem("No Earlier Versions", "", "")->enabled = false;

  menuBar_.versionsShown = versionsToShow();
}

// Without a window every field keeps its default, and a window without a saved file leaves the
// generation at 0. With window and file unchanged, a new generation alone makes the result differ.
StudioMenuBar::VersionsShown Studio::versionsToShow() const {
  StudioMenuBar::VersionsShown shown;
  if (auto window = active()) {
    shown.window = window.get();
    shown.file = window->session().file;
    if (shown.file) shown.generation = services_.versions.generation(*shown.file);
  }
  return shown;
}

void Studio::restoreVersion(const MenuItem& sender) {
  // Either pointer may be null, and then the action does nothing.
  const FileVersion* version = sender.representedVersion();
  auto window = active();
  if (version && window) window->restoreSystemVersion(*version);
}

}  // namespace zorla
