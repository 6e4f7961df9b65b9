// Drives the real application in-process for the GUI tests of saving,
// closing and quitting: a normal launch (no self-test flag, so panels and
// questions wait for a person), an edit made through the page's own command,
// and then the person's part played on the real dialogs. Prints what it saw;
// exits 0 when the behaviour held, 3 when it did not.
//   gui_save_driver save-reopen | dirty-close | quit-requests
// In quit-requests mode a passing run is ended by the application itself,
// with status 0, once the person chose "Don’t Save".
#include <gtk/gtk.h>
#include <stdlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/GtkWindowPort.h"
#include "projectmodel/ProjectFileSafety.h"
#include "tests/gui/GuiDriver.h"

namespace {

using namespace std::chrono_literals;
using zorla::DocumentWindow;
namespace fs = std::filesystem;
namespace json = zorla::json;

using zorla::gui::closeQuestion;
using zorla::gui::shownFileChooser;
using zorla::gui::text;

constexpr auto kPatience = 40s;

class Driver : public zorla::gui::GuiDriver {
 public:
  Driver(zorla::StudioApplication& app, std::string mode) : GuiDriver(app, kPatience), mode_(std::move(mode)) {}
  ~Driver() {
    std::error_code ec;
    if (!scratch_.empty()) fs::remove_all(scratch_, ec);
  }

  void start() {
    waitFor([this] { return firstReady(); }, "the first window's page becomes ready", [this] {
      if (mode_ == "save-reopen") return saveReopen();
      if (mode_ == "dirty-close") return dirtyClose();
      if (mode_ == "quit-requests") return quitRequests();
      finish(false, "unknown mode " + mode_);
    });
  }
 private:
  bool firstReady() { return !studio().documents().empty() && studio().documents().front()->ready(); }
  GtkWindow* gtkWindow() { return static_cast<zorla::GtkWindowPort&>(window().window()).gtkWindow(); }

  // An edit the way a person makes one: the page's own insert command.
  void edit(std::function<void()> then) {
    page("return window.__studioCommand('insert-rectangle');", {}, [this, then](json::Value) {
      waitFor([this] { return window().state() && window().state()->dirty; }, "the page reports unsaved changes",
              then);
    });
  }

  // Edit, save through a real save panel, close, open the file again.
  void saveReopen() {
    std::string pattern = (fs::temp_directory_path() / "zorla-save-gui-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return finish(false, "no scratch folder");
    scratch_ = pattern;
    edit([this] {
      page("return await window.__studioSave();", {}, [this](json::Value saved) {
        std::printf("page save resolved %s\n", zorla::Studio::json(saved).c_str());
        if (saved != json::Value(true)) return finish(false, "the page's save did not resolve true");
        afterSave();
      });
      waitFor([] { return shownFileChooser() != nullptr; }, "the save panel opens", [this] {
        auto* chooser = GTK_FILE_CHOOSER(shownFileChooser());
        std::unique_ptr<char, decltype(&g_free)> proposed(gtk_file_chooser_get_current_name(chooser), &g_free);
        std::printf("save panel proposes \"%s\"\n", proposed ? proposed.get() : "");
        if (!proposed || !std::string(proposed.get()).ends_with(".ixa")) {
          return finish(false, "the panel does not propose a project name");
        }
        // Nothing was chosen yet in this process: the user's documents folder.
        waitFor([this] { return panelFolder() == documents(); }, "the first save panel starts in the documents folder",
                [this] {
                  std::printf("save panel starts in \"%s\"\n", panelFolder().c_str());
                  choose();
                });
      });
    });
  }

  // The folder the shown save panel lists; empty when there is none.
  static fs::path panelFolder() {
    auto* shown = shownFileChooser();
    if (!shown) return {};
    auto start = zorla::GRef<GFile>::adopt(gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(shown)));
    std::unique_ptr<char, decltype(&g_free)> path(start ? g_file_get_path(start.get()) : nullptr, &g_free);
    return path ? fs::path(path.get()) : fs::path();
  }

  // Points the panel at the run's scratch folder and saves there.
  void choose() { saveAs(scratch_ / "Saved.ixa"); }

  void afterSave() {
    const fs::path file = scratch_ / "Saved.ixa";
    auto bytes = zorla::ProjectFileSafety::readBounded(file);
    if (!bytes) return finish(false, "no project file was written: " + bytes.error().localizedDescription());
    auto parsed = json::parse(*bytes);
    std::string rectangle;
    if (parsed && parsed->is_object()) {
      if (const auto* pages = json::arrayMember(parsed->get_object(), "pages")) {
        for (const auto& p : *pages) {
          const auto* nodes = p.is_object() ? json::arrayMember(p.get_object(), "nodes") : nullptr;
          for (const auto& n : nodes ? *nodes : json::Array{}) {
            if (n.is_object() && json::stringMember(n.get_object(), "type") == "rectangle") {
              rectangle = std::string(*json::stringMember(n.get_object(), "id"));
            }
          }
        }
      }
    }
    std::printf("written: %zu bytes, rectangle layer \"%s\"\n", bytes->size(), rectangle.c_str());
    if (rectangle.empty()) return finish(false, "the saved project does not hold the edit");
    const auto& session = window().session();
    if (session.file != fs::canonical(file) || session.fingerprint != zorla::ProjectFileSafety::fingerprint(*bytes)) {
      return finish(false, "the window is not bound to the file it wrote");
    }
    waitFor([this] { return window().state() && !window().state()->dirty; }, "the page reports a clean document",
            [this, file, rectangle] {
              // A clean window closes without a question.
              gtk_window_close(gtkWindow());
              waitFor([this] { return studio().documents().empty(); }, "the clean window closes", [this, file, rectangle] {
                if (closeQuestion()) return finish(false, "a clean window asked before closing");
                if (!studio().openURL(file)) return finish(false, "the saved file did not open");
                waitFor([this] { return firstReady(); }, "the reopened page becomes ready", [this, rectangle] {
                  page("return document.querySelector(`[data-layer-id=\"${CSS.escape(id)}\"]`) !== null;",
                       json::Object{{"id", rectangle}}, [this](json::Value shown) {
                         std::printf("reopened: \"%s\", the edit's layer shown: %s\n", window().state()->name.c_str(),
                                     zorla::Studio::json(shown).c_str());
                         bool ok = shown == json::Value(true) && !window().state()->dirty;
                         finish(ok, ok ? "the edit was saved and the reopened file shows it"
                                       : "the reopened file does not show the edit");
                       });
                });
              });
            });
  }

  // A dirty window asks; Cancel keeps it, Don't Save closes it.
  void dirtyClose() {
    edit([this] {
      gtk_window_close(gtkWindow());
      waitFor([] { return closeQuestion() != nullptr; }, "the close question is shown", [this] {
        std::printf("asked: %s / %s\n", text(closeQuestion(), "text").c_str(), text(closeQuestion(), "secondary-text").c_str());
        if (studio().documents().size() != 1) return finish(false, "the window closed before the answer");
        gtk_dialog_response(GTK_DIALOG(closeQuestion()), 1);  // Cancel
        waitFor([this] { return !closeQuestion() && !window().closing(); }, "Cancel ends the question", [this] {
          if (studio().documents().size() != 1) return finish(false, "Cancel closed the window");
          std::printf("Cancel kept the window open\n");
          gtk_window_close(gtkWindow());
          waitFor([] { return closeQuestion() != nullptr; }, "the question is shown again", [this] {
            gtk_dialog_response(GTK_DIALOG(closeQuestion()), 2);  // Don't Save
            waitFor([this] { return studio().documents().empty(); }, "Don't Save closes the window",
                    [this] { finish(true, "a dirty window asks before closing"); });
          });
        });
      });
    });
  }

  // Each way of quitting asks about the dirty window; Cancel keeps the
  // application running, Don't Save lets it end.
  void quitRequests() {
    edit([this] {
      g_action_group_activate_action(G_ACTION_GROUP(app_.application()), "quit", nullptr);
      cancelQuit("the Quit action", [this] {
        std::raise(SIGINT);
        cancelQuit("SIGINT", [this] {
          std::raise(SIGTERM);
          waitFor([] { return closeQuestion() != nullptr; }, "SIGTERM asks", [this] {
            std::printf("SIGTERM asked: answering Don't Save, the application must now exit 0\n");
            std::fflush(stdout);
            gtk_dialog_response(GTK_DIALOG(closeQuestion()), 2);
            app_.queue().after(10s, [this] { finish(false, "the application did not exit after Don't Save"); });
          });
        });
      });
    });
  }

  void cancelQuit(std::string how, std::function<void()> then) {
    waitFor([] { return closeQuestion() != nullptr; }, how + " asks", [this, how, then] {
      if (!studio().quitting()) return finish(false, how + " asked outside a quit");
      gtk_dialog_response(GTK_DIALOG(closeQuestion()), 1);  // Cancel
      waitFor([this] { return !closeQuestion() && !studio().quitting(); }, "Cancel ends the quit", [this, how, then] {
        if (studio().documents().size() != 1) return finish(false, "the window closed although the quit was cancelled");
        std::printf("quit cancelled after %s\n", how.c_str());
        then();
      });
    });
  }

  // The documents folder this run configures before GTK reads its settings.
  static fs::path documents() { return fs::path(g_get_user_config_dir()).parent_path() / "My Documents"; }

 public:
  // Names a documents folder of the run's own in user-dirs.dirs, the way a
  // desktop session does, so the panel's starting folder can be told apart
  // from home and from the working folder.
  static void configureDocuments() {
    fs::create_directories(documents());
    std::ofstream(fs::path(g_get_user_config_dir()) / "user-dirs.dirs")
        << "XDG_DOCUMENTS_DIR=\"" << documents().string() << "\"\n";
    g_reload_user_special_dirs_cache();
  }

 private:
  std::string mode_;
  fs::path scratch_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gui_save_driver save-reopen|dirty-close|quit-requests\n");
    return 2;
  }
  // The application sees a plain launch: no self-test flag, no files.
  if (std::string(argv[1]) == "save-reopen") Driver::configureDocuments();
  return zorla::gui::runPlainLaunch<Driver>(argv[0], std::string(argv[1]));
}
