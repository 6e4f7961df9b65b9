// File > Revert To: the saved file, the version browser and the active
// window's newest versions, rebuilt whenever what it would list changes.
#include "main/versions/RevertMenu.h"

#include <algorithm>
#include <vector>

#include "main/ports/VersionStore.h"
#include "main/versions/VersionDate.h"
#include "main/versions/WindowVersions.h"

namespace zorla {

void RevertMenu::versionItems(Menu& menu) {
  menu.removeAllItems();
  host_.addCommand(menu, "Last Saved File", "native-revert");
  host_.addCommand(menu, "Browse All Versions\u2026", "native-browse-versions");
  auto window = host_.activeVersions();
  std::vector<FileVersion> versions = window ? window->systemVersions() : std::vector<FileVersion>{};
  menu.addSeparator();
  // The count is capped at kVersionItems: 25 versions give 20 items, 3 give 3. systemVersions()
  // sorts newest first, so the cut drops the oldest.
  const std::size_t shown = std::min(versions.size(), kVersionItems);
  for (std::size_t i = 0; i < shown; ++i) {
    auto item = menu.addItem(VersionDate::title(versions[i].modified), "restoreVersion:", "");
    item->target = &host_.versionItemTarget();
    // The item carries its version rather than an index, so restoreVersion() needs no list that
    // may have changed since the fill.
    item->representedObject = versions[i];
  }
  if (versions.empty()) menu.addItem("No Earlier Versions", "", "")->enabled = false;

  // Recorded once the items are in place. A later versionsToShow() that compares unequal to this
  // means the menu is stale.
  versionsShown_ = versionsToShow();
}

RevertMenu::VersionsShown RevertMenu::versionsToShow() const {
  VersionsShown shown;
  if (auto window = host_.activeVersions()) {
    // Kept as an identity to compare; the shared pointer is released on return, so this address
    // must not be dereferenced.
    shown.window = window.get();
    shown.file = window->host().savedFile();
    if (shown.file) shown.generation = host_.versionStore().generation(*shown.file);
  }
  return shown;
}

void RevertMenu::restoreVersion(const MenuItem& sender) {
  const FileVersion* version = sender.representedVersion();
  // The window is looked up at click time, so the version goes to whichever window is active then.
  auto window = host_.activeVersions();
  if (version && window) window->restoreSystemVersion(*version);
}

}  // namespace zorla
