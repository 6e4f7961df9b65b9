// Drives the real application in-process for the GUI test of document
// versions: a window bound to a new file is saved twice through the page's
// own save, File > Revert To then lists the one version the second save
// kept, choosing it brings the first save's content back as an unsaved,
// undoable edit, and Browse All Versions opens as the window's sheet, shows
// the version's preview, and goes away on Escape. Prints what it saw; exits
// 0 when the behaviour held, 3 when it did not.
//   gui_versions_driver
#include <gtk/gtk.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "main/versions/VersionBrowser.h"
#include "platform/GtkWindowPort.h"
#include "projectmodel/ProjectFileSafety.h"
#include "tests/gui/GuiDriver.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace json = zorla::json;

// Plays one scripted scenario as a chain of callbacks, where each step hands the next one to
// waitFor, page or a timed queue entry. Control runs from start through bind, two saves, the
// Revert To menu and one undo to the version browser, and a failed check leaves the chain through
// finish(false, ...). The page count of the first save and the file bytes of the second are stored
// on the way, because later steps compare the restored window against them. The order matters: the
// browser part relies on the undo having left the window clean.
constexpr auto kPatience = 40s;
constexpr const char* kPageTabs = "return document.querySelectorAll('[aria-label=\"Pages\"] [role=\"tab\"]').length;";

// The visible toplevel titled `title`, if any.
GtkWindow* shownWindow(const char* title) {
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto* w = GTK_WINDOW(g_list_model_get_item(toplevels, i));
    // The list model returns a new reference, dropped here at once. The pointer stays usable
    // because GTK itself holds its toplevels until they are destroyed, so callers get a borrowed
    // window and must not unref it.
    g_object_unref(w);
    const char* t = gtk_window_get_title(w);
    // A window without a title gives null, which must not reach std::string. Hidden windows are
    // passed over, so a null result can also stand for a closed browser.
    if (t && std::string(t) == title && gtk_widget_get_visible(GTK_WIDGET(w))) return w;
  }
  return nullptr;
}

class Driver : public zorla::gui::GuiDriver {
 public:
  explicit Driver(zorla::StudioApplication& app) : GuiDriver(app, kPatience) {}
  // The path stays empty until bind has made the folder. The error_code overload keeps a failed
  // removal from throwing out of the destructor.
  ~Driver() {
    std::error_code ec;
    if (!scratch_.empty()) fs::remove_all(scratch_, ec);
  }

  // The document list is tested first, so window() is not called while there is no document.
  void start() {
    waitFor([this] { return !studio().documents().empty() && window().ready() && window().state(); },
            "the first window's page becomes ready", [this] { bind(); });
  }

 private:
  GtkWindow* gtkWindow() { return static_cast<zorla::GtkWindowPort&>(window().window()).gtkWindow(); }

  void bind() {
    // mkdtemp replaces the six X characters in place, hence a writable string that afterwards
    // holds the real path.
    std::string pattern = (fs::temp_directory_path() / "zorla-versions-gui-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return finish(false, "no scratch folder");
    scratch_ = pattern;
    file_ = scratch_ / "Board.ixa";
    // This is a copy, so the new path reaches the window only through setSession. Board.ixa does
    // not exist yet, which means the first save has no earlier content to keep as a version.
    auto session = window().session();
    session.file = file_;
    window().setSession(session);
    addPageAndSave([this] {
      if (!window().versions().systemVersions().empty()) {
        return finish(false, "the first save of a new file kept a version");
      }
      page(kPageTabs, [this](json::Value tabs) {
        firstPages_ = tabs;
        std::printf("first save: %s pages, no version\n", zorla::Studio::json(tabs).c_str());
        addPageAndSave([this] { secondSave(); });
      });
    });
  }

  // The script's result is the save's own result, and anything but a JSON true ends the run.
  // `then` is captured by value because the reply can arrive after this call has returned.
  void addPageAndSave(std::function<void()> then) {
    page("await window.__studioCommand('page');await new Promise(r=>setTimeout(r,100));"
         "return await window.__studioSave();",
         [this, then](json::Value saved) {
           if (saved != json::Value(true)) return finish(false, "the page's save did not resolve true");
           then();
         });
  }

  void secondSave() {
    auto bytes = zorla::ProjectFileSafety::readBounded(file_);
    if (!bytes) return finish(false, "the saved file cannot be read");
    // Taken before any restore, so chooseVersion can show that restoring leaves the file byte for
    // byte as the second save wrote it.
    saved_ = *bytes;
    auto versions = window().versions().systemVersions();
    std::printf("second save: %zu version(s)\n", versions.size());
    if (versions.size() != 1) return finish(false, "the second save did not keep exactly one version");
    if (versions[0].file.string().find(".DocumentRevisions-V100") == std::string::npos) {
      return finish(false, "the version is not in the document revisions folder");
    }
    waitFor([this] { return versionItems() == 1; }, "Revert To lists the version", [this] { chooseVersion(); });
  }

  // Entries without a represented version, such as plain commands, do not count.
  int versionItems() {
    int n = 0;
    for (const auto& item : studio().menus().versionMenu()->items()) n += item->representedVersion() ? 1 : 0;
    return n;
  }

  void chooseVersion() {
    auto& menu = *studio().menus().versionMenu();
    for (const auto& item : menu.items()) {
      if (!item->representedVersion()) continue;
      std::printf("Revert To lists \"%s\"\n", item->title.c_str());
      if (!menu.chooseItem(*item)) return finish(false, "the version item is disabled");
      // One choice is enough, and leaving the loop avoids walking on through items that the action
      // may have changed.
      break;
    }
    waitFor([this] { return window().state() && window().state()->dirty; }, "the restored version marks the window edited",
            [this] {
              page(kPageTabs, [this](json::Value tabs) {
                std::printf("restored: %s pages, edited\n", zorla::Studio::json(tabs).c_str());
                // If the first save held 2 pages, the second held 3, and the restored page must
                // show 2 again.
                if (tabs != firstPages_) return finish(false, "the page does not show the first save's content");
                auto bytes = zorla::ProjectFileSafety::readBounded(file_);
                if (!bytes || *bytes != saved_) return finish(false, "restoring wrote the saved file");
                page("await window.__studioCommand('undo');return true;", [this](json::Value) {
                  // The file still holds the second save, so undoing the restore must clear the
                  // edited mark without another save.
                  waitFor([this] { return window().state() && !window().state()->dirty; },
                          "one undo returns to the saved content", [this] {
                            std::printf("one undo: clean again\n");
                            browse();
                          });
                });
              });
            });
  }

  void browse() {
    studio().command("native-browse-versions");
    waitFor([this] { return shownWindow("Browse Versions") != nullptr; }, "the version browser opens", [this] {
      // The browser is looked up in three ways: through the versions object, by GTK title and as
      // the sheet attached to the window. The closing check later needs all three to be gone.
      auto browser = window().versions().versionBrowser();
      GtkWindow* sheet = shownWindow("Browse Versions");
      auto info = studio().services().sheets.attachedSheet(window().window());
      if (!browser || !info) return finish(false, "the browser is not the window's sheet");
      std::printf("sheet \"%s\" (%s), transient for the window: %s, modal: %s\n", info->title.c_str(),
                  info->kind.c_str(), gtk_window_get_transient_for(sheet) == gtkWindow() ? "yes" : "no",
                  gtk_window_get_modal(sheet) ? "yes" : "no");
      // Printed ahead of the checks, so a failing run still shows the values it failed on.
      std::printf("rows %zu, preview pages %d, Restore %s, detail \"%s\"\n", browser->rows(),
                  browser->previewPageCount(), browser->restoreEnabled() ? "enabled" : "disabled",
                  browser->detail().c_str());
      if (gtk_window_get_transient_for(sheet) != gtkWindow() || !gtk_window_get_modal(sheet)) {
        return finish(false, "the browser is not modal in front of its window");
      }
      if (browser->rows() != 1 || browser->previewPageCount() < 1 || !browser->restoreEnabled() ||
          !browser->detail().ends_with(". Preview is simplified.")) {
        return finish(false, "the browser does not preview the version");
      }
      // Let it draw, then Escape as a person would.
      app_.queue().after(500ms, [this] {
        zorla::gui::press({}, XK_Escape);
        waitFor(
            [this] {
              return !shownWindow("Browse Versions") && !window().versions().versionBrowser() &&
                     !studio().services().sheets.attachedSheet(window().window());
            },
            "Escape closes the browser", [this] {
              // The window was clean when the browser opened, so an edited mark here would mean
              // that closing it had changed the document.
              if (window().state()->dirty) return finish(false, "Escape restored something");
              finish(true, "versions kept, listed, restored, undone and browsed");
            });
      });
    });
  }

  fs::path scratch_;
  fs::path file_;
  std::string saved_;
  json::Value firstPages_;
};

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  // Only the program name is passed on, so arguments given to the driver do not reach the
  // application. The list ends in null, as argv does.
  char* appArgv[] = {argv[0], nullptr};
  zorla::StudioApplication app(1, appArgv);
  // Declared after the application it refers to, and therefore destroyed before it.
  Driver driver(app);
  return zorla::gui::runDriven(app, driver);
}
