#pragma once
// What every in-process GUI driver shares: it runs the real application,
// polls its state on the application's own main queue, plays the person's
// part on the dialogs GTK shows, and ends with one PASS or FAIL line and
// exit status 0 or 3.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <memory>
#include <utility>
#include <vector>

#include "main/bridge/PageError.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "platform/GRef.h"
#include "platform/GtkMenuBar.h"
#include "platform/app/StudioApplication.h"

namespace zorla::gui {

using namespace std::chrono_literals;

// Not 1: a launch that fails ends the process with 1 itself.
inline constexpr int kFailed = 3;
inline constexpr auto kPoll = 50ms;

// The first visible top-level window for which `isKind` holds.
template <typename IsKind>
GtkWidget* visibleToplevel(IsKind isKind) {
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto item = GRef<GtkWidget>::adopt(static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i)));
    // GTK's own list keeps the window alive after our reference goes.
    if (gtk_widget_get_visible(item.get()) && isKind(item.get())) return item.get();
  }
  return nullptr;
}

inline GtkMessageDialog* shownAlert() {
  return GTK_MESSAGE_DIALOG(visibleToplevel([](GtkWidget* w) { return GTK_IS_MESSAGE_DIALOG(w); }));
}

inline GtkFileChooserDialog* shownFileChooser() {
  return GTK_FILE_CHOOSER_DIALOG(visibleToplevel([](GtkWidget* w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); }));
}

// A string property of a dialog ("text", "secondary-text"), "" when unset.
inline std::string text(GtkMessageDialog* dialog, const char* property) {
  char* value = nullptr;
  g_object_get(dialog, property, &value, nullptr);
  std::string out = value ? value : "";
  g_free(value);
  return out;
}

// The close question ("Save changes to …?"), when it is shown.
inline GtkMessageDialog* closeQuestion() {
  return GTK_MESSAGE_DIALOG(visibleToplevel([](GtkWidget* w) {
    return GTK_IS_MESSAGE_DIALOG(w) && text(GTK_MESSAGE_DIALOG(w), "text").starts_with("Save changes to ");
  }));
}

// The X window of a mapped GTK window; 0 when it has none.
inline unsigned long xidOf(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  return surface && GDK_IS_X11_SURFACE(surface) ? gdk_x11_surface_get_xid(surface) : 0;
}

// The managed windows as the window manager stacks them, bottom first.
inline std::vector<unsigned long> stacking() {
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  std::vector<unsigned long> out;
  Atom property = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", True);
  if (property == 0) return out;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1024, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 32) {
    auto* ids = reinterpret_cast<unsigned long*>(data);
    out.assign(ids, ids + count);
  }
  if (data) XFree(data);
  return out;
}

// One key with modifiers, pressed and released on the test display.
inline void press(const std::vector<KeySym>& modifiers, KeySym key) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  for (KeySym m : modifiers) XTestFakeKeyEvent(display, XKeysymToKeycode(display, m), True, 0);
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, 0);
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, 0);
  for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, *m), False, 0);
  }
  XFlush(display);
}

// Saves the whole test display to `file` with ImageMagick's import; false
// when it could not.
inline bool saveScreen(const std::string& file) {
  gint exitStatus = 0;
  GError* error = nullptr;
  gchar* argv[] = {const_cast<gchar*>("import"), const_cast<gchar*>("-window"), const_cast<gchar*>("root"),
                   const_cast<gchar*>(file.c_str()), nullptr};
  bool ran = g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                          &exitStatus, &error);
  if (error) g_error_free(error);
  return ran && exitStatus == 0;
}

// The enabled state GTK draws for a menu item.
inline bool drawnEnabled(StudioApplication& app, const MenuItem& item) {
  auto name = GtkMenuBar::actionName(item);
  auto* group = G_ACTION_GROUP(app.application());
  return g_action_group_has_action(group, name.c_str()) && g_action_group_get_action_enabled(group, name.c_str());
}

class GuiDriver {
 public:
  int status() const { return status_; }

 protected:
  GuiDriver(StudioApplication& app, std::chrono::milliseconds patience) : app_(app), patience_(patience) {}

  Studio& studio() { return app_.studio(); }
  // The first document window; callers wait for one before asking.
  DocumentWindow& window() { return *studio().documents().front(); }

  // The ready document window of the project named `name`, if one shows.
  DocumentWindow* shownProject(std::string_view name) {
    for (const auto& w : studio().documents()) {
      if (w->ready() && w->state() && w->state()->name == name) return w.get();
    }
    return nullptr;
  }

  // Once the application has started, opens the project `file` and runs
  // `then` when its window (the project is named `name`) is ready.
  void openProject(std::filesystem::path file, std::string name, std::function<void()> then) {
    waitFor([this] { return studio().started(); }, "the application has started", [this, file, name, then] {
      studio().openFiles({file});
      waitFor([this, name] { return shownProject(name) != nullptr; }, "the project shows", then);
    });
  }

  // Polls `condition` until it holds, then runs `then`; fails the run when
  // it has not held within the driver's patience.
  void waitFor(std::function<bool()> condition, std::string what, std::function<void()> then,
               std::chrono::milliseconds waited = 0ms) {
    if (finished_) return;
    if (condition()) return then();
    if (waited >= patience_) return finish(false, "timed out waiting until " + what);
    app_.queue().after(kPoll, [this, condition, what, then, waited] { waitFor(condition, what, then, waited + kPoll); });
  }

  // Points the shown save panel at `file`, accepts it, then runs `then`.
  // GTK 4.8's chooser loads folders asynchronously: one it was still loading
  // when shown may replace ours, and until ours is loaded it answers another
  // file or none. Folder and name are set again until it answers `file`.
  void saveAs(std::filesystem::path file, std::function<void()> then = {}) {
    auto localPath = [](GFile* f) {
      std::unique_ptr<char, decltype(&g_free)> path(f ? g_file_get_path(f) : nullptr, &g_free);
      return path ? std::filesystem::path(path.get()) : std::filesystem::path();
    };
    waitFor(
        [file, localPath] {
          auto* shown = GTK_FILE_CHOOSER(shownFileChooser());
          if (!shown) return false;
          auto chosen = GRef<GFile>::adopt(gtk_file_chooser_get_file(shown));
          if (localPath(chosen.get()) == file) return true;
          auto current = GRef<GFile>::adopt(gtk_file_chooser_get_current_folder(shown));
          if (localPath(current.get()) != file.parent_path()) {
            auto folder = GRef<GFile>::adopt(g_file_new_for_path(file.parent_path().c_str()));
            gtk_file_chooser_set_current_folder(shown, folder.get(), nullptr);
          }
          gtk_file_chooser_set_current_name(shown, file.filename().c_str());
          return false;
        },
        "the save panel points at " + file.string(), [then = std::move(then)] {
          gtk_dialog_response(GTK_DIALOG(shownFileChooser()), GTK_RESPONSE_ACCEPT);
          if (then) then();
        });
  }

  // Chooses `file` in the shown open panel and accepts it, then runs `then`.
  // As with saveAs, the chooser's folder loads asynchronously: the file is
  // chosen again until the panel answers it.
  void openFile(std::filesystem::path file, std::function<void()> then = {}) {
    waitFor(
        [file] {
          auto* shown = GTK_FILE_CHOOSER(shownFileChooser());
          if (!shown) return false;
          auto chosen = GRef<GFile>::adopt(gtk_file_chooser_get_file(shown));
          std::unique_ptr<char, decltype(&g_free)> path(chosen ? g_file_get_path(chosen.get()) : nullptr, &g_free);
          if (path && std::filesystem::path(path.get()) == file) return true;
          auto wanted = GRef<GFile>::adopt(g_file_new_for_path(file.c_str()));
          (void)gtk_file_chooser_set_file(shown, wanted.get(), nullptr);
          return false;
        },
        "the open panel chooses " + file.string(), [then = std::move(then)] {
          gtk_dialog_response(GTK_DIALOG(shownFileChooser()), GTK_RESPONSE_ACCEPT);
          if (then) then();
        });
  }

  // Runs `then` after `delay` unless the run has ended meanwhile.
  void after(std::chrono::milliseconds delay, std::function<void()> then) {
    app_.queue().after(delay, [this, then] {
      if (!finished_) then();
    });
  }

  // The item of the top-level menu `menuTitle` whose command id is `command`.
  std::shared_ptr<MenuItem> item(const std::string& menuTitle, const std::string& command) {
    for (const auto& top : studio().menus().mainMenu()->items()) {
      if (top->title != menuTitle || !top->submenu) continue;
      for (const auto& i : top->submenu->items()) {
        if (i->commandId() && *i->commandId() == command) return i;
      }
    }
    return nullptr;
  }

  void page(const std::string& body, std::function<void(json::Value)> then) { page(body, {}, std::move(then)); }
  // Runs a page function in the first window; a failed script fails the run.
  void page(const std::string& body, const json::Object& arguments, std::function<void(json::Value)> then) {
    callPage(body, arguments, false, std::move(then));
  }

  // For a reading polled until the page has it, where null means "not yet":
  // an answer the web view could not hand back (it now and then fails a
  // plain value with "Unsupported result type") reads as null too, so the
  // caller asks again within its own bound. Other failures fail the run.
  void pageReading(const std::string& body, std::function<void(json::Value)> then) {
    callPage(body, {}, true, std::move(then));
  }

  // Prints the verdict once and ends the main loop only: a quit would ask
  // about the windows again.
  void finish(bool ok, const std::string& what) {
    if (finished_) return;
    finished_ = true;
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what.c_str());
    std::fflush(stdout);
    status_ = ok ? 0 : kFailed;
    g_application_quit(G_APPLICATION(app_.application()));
  }

  // Runs another program (such as a second `zorla`) without waiting for it
  // and hands its exit status and standard error on.
  void runCommand(const std::vector<std::string>& argv, std::function<void(int, const std::string&)> then) {
    std::vector<const char*> args;
    for (const auto& a : argv) args.push_back(a.c_str());
    args.push_back(nullptr);
    GError* error = nullptr;
    auto process =
        GRef<GSubprocess>::adopt(g_subprocess_newv(args.data(), G_SUBPROCESS_FLAGS_STDERR_PIPE, &error));
    if (!process) {
      std::string message = error ? error->message : "unknown";
      g_clear_error(&error);
      return finish(false, "could not start " + argv.front() + ": " + message);
    }
    auto* run = new Run{this, std::move(then)};
    g_subprocess_communicate_utf8_async(process.get(), nullptr, nullptr, &GuiDriver::ran, run);
  }

  StudioApplication& app_;
  bool finished_ = false;

 private:
  struct Run {
    GuiDriver* driver;
    std::function<void(int, const std::string&)> then;
  };
  static void ran(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<Run> run(static_cast<Run*>(data));
    GError* error = nullptr;
    char* err = nullptr;
    auto* process = G_SUBPROCESS(source);
    if (!g_subprocess_communicate_utf8_finish(process, result, nullptr, &err, &error)) {
      g_clear_error(&error);
      return run->driver->finish(false, "waiting for a program failed");
    }
    std::string errText = err ? err : "";
    g_free(err);
    if (run->driver->finished_) return;
    run->then(g_subprocess_get_if_exited(process) ? g_subprocess_get_exit_status(process) : -1, errText);
  }

  static constexpr std::string_view kUnconverted = "Unsupported result type";

  void callPage(const std::string& body, const json::Object& arguments, bool unconvertedIsNull,
                std::function<void(json::Value)> then) {
    window().web().callAsync(body, arguments, [this, body, unconvertedIsNull, then](PageResult result) {
      if (finished_) return;
      if (!result) {
        std::string message = pageErrorMessage(result.error());
        if (unconvertedIsNull && message.starts_with(kUnconverted)) return then(json::Value(nullptr));
        return finish(false, "page script failed: " + message + " in " + body);
      }
      then(result->value_or(json::Value(nullptr)));
    });
  }

  std::chrono::milliseconds patience_;
  int status_ = kFailed;
};

// Starts `driver` and runs the application; the application's own failure
// status wins over the driver's verdict.
template <typename Driver>
int runDriven(StudioApplication& app, Driver& driver) {
  driver.start();
  int ran = app.run();
  return ran != 0 ? ran : driver.status();
}

// A plain launch driven by `Driver`: the application sees only the program's
// own name, the driver gets `args`.
template <typename Driver, typename... Args>
int runPlainLaunch(char* program, Args&&... args) {
  char* programOnly[] = {program, nullptr};
  StudioApplication app(1, programOnly);
  Driver driver(app, std::forward<Args>(args)...);
  return runDriven(app, driver);
}

}  // namespace zorla::gui
