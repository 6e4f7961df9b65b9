// Integration step 7: a save keeps the replaced file in the version store,
// Revert To lists it, restoring it is one undoable edit that leaves the file
// alone, and Revert To Last Saved File brings back the file's content.
#include <string>
#include <utility>

#include "main/menus/MenuModel.h"
#include "main/selftest/integration/IntegrationFlow.h"
#include "projectmodel/ProjectFileSafety.h"

namespace zorla {

namespace {

using namespace integration;

// The added page makes the saved bytes differ from those on disk. The script returns the save's
// own result, which integrationVersions requires to be boolean true.
constexpr const char* kPageAndSave =
    "await window.__studioCommand('page');await new Promise(r=>setTimeout(r,100));return await window.__studioSave();";
constexpr std::string_view kSystemStore = ".DocumentRevisions-V100";

// Skips items that represent no version. Null means the menu lists none, so callers test it before
// use.
std::shared_ptr<MenuItem> firstVersionItem(const Menu& menu) {
  for (const auto& item : menu.items()) {
    if (item->representedVersion()) return item;
  }
  return nullptr;
}

// Must start from a clean document: if it were already dirty, the first wait could pass before the
// page edit arrived, and the revert would prove nothing.
void revertToSaved(SelfTestRun& studio, const WindowPtr& window, Next next) {
  script(studio, window, kAddPageScript, [next](SelfTestRun& s, const WindowPtr& w) {
    when(s, w, "edit before revert", reportedDirty, [next](SelfTestRun& s2, const WindowPtr& w2) {
      // The production router, as the menu item would reach it.
      s2.app().command("native-revert");
      when(s2, w2, "revert clears dirty", reportedClean, [next](SelfTestRun& s3, const WindowPtr&) {
        // The wait for reportedClean is the real test; check(true) only records the pass under
        // this name.
        if (s3.check(true, "Revert To Last Saved File returns to disk content")) next();
      });
    });
  });
}

// Expects versionItems to have filled the menu already, since it only looks up an item. `saved`
// holds the file's bytes after the save, not the older version being restored.
void restoreFromMenu(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& project, std::string saved,
                     Next next) {
  auto menu = studio.app().menus().versionMenu();
  auto item = menu ? firstVersionItem(*menu) : nullptr;
  if (!item) return studio.smokeFail("Revert To lists macOS versions");
  studio.app().revertMenu().restoreVersion(*item);
  when(studio, window, "version restore marks window edited", reportedDirty,
       [project, saved = std::move(saved), next](SelfTestRun& s, const WindowPtr& w) {
         // Runs once the window reports the edit, so the restore has taken effect by the time the
         // file is compared.
         if (!s.check(fileBytes(project) == saved, "restoring a version leaves the saved file alone until Save")) return;
         // Undo runs just once, so a restore recorded as several edits would stay dirty and never
         // reach the clean state awaited next.
         script(s, w, kUndoScript, [next](SelfTestRun& s2, const WindowPtr& w2) {
           when(s2, w2, "undo returns to saved content", reportedClean, [next](SelfTestRun& s3, const WindowPtr& w3) {
             if (s3.check(true, "a restored version is one Undo step")) revertToSaved(s3, w3, next);
           });
         });
       });
}

}  // namespace

void SelfTestRun::integrationVersions(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& project,
                                 std::function<void()> next) {
  // Read before the save, because these are the bytes the store must hold afterwards.
  auto starting = fileBytes(project);
  if (!starting) return smokeFail("version fixture");
  // Starting from an empty store lets the later count of exactly one be credited to this save.
  if (!check(window->versions().systemVersions().empty(), "new project has no macOS versions")) {
    return;
  }
  evaluate(*this, window, kPageAndSave,
           [project, starting = std::move(*starting), next](SelfTestRun& s, const WindowPtr& w, std::optional<json::Value> saved) {
             if (!s.check(saved && saved->is_bool() && saved->as_bool(), "Save completes while recording a version")) {
               return;
             }
             auto versions = w->versions().systemVersions();
             // The size test comes first so that versions[0] is never read from an empty list; it
             // also rejects duplicates.
             bool kept = versions.size() == 1 && fileBytes(versions[0].file) == starting;
             if (!s.check(kept, "Save stores the replaced bytes in the macOS version store")) return;
             bool systemStore = versions[0].file.string().find(kSystemStore) != std::string::npos;
             if (!s.check(systemStore, "versions live in the system document store")) return;
             auto menu = s.app().menus().versionMenu();
             if (!menu) return s.smokeFail("native menu Revert To");
             // Fills the menu directly, without opening it; both the next check and
             // restoreFromMenu search these items.
             s.app().revertMenu().versionItems(*menu);
             if (!s.check(firstVersionItem(*menu) != nullptr, "Revert To lists macOS versions")) return;
             // Taken after the save, so it includes the added page and differs from `starting`.
             auto savedBytes = ProjectFileSafety::readBounded(project);
             if (!savedBytes) return s.smokeFail(savedBytes.error().localizedDescription());
             after(s, w, 0.1, [project, savedBytes = std::move(*savedBytes), next](SelfTestRun& s2, const WindowPtr& w2) {
               restoreFromMenu(s2, w2, project, savedBytes, next);
             });
           });
}

}  // namespace zorla
