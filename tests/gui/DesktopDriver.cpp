// Drives the real application in-process for what a desktop user expects of
// its windows, reading back what the window manager did.
//   gui_desktop_driver alert-in-front   launched with two files that fail to
//                                       open: each alert in turn is stacked
//                                       above the window that opens after
//                                       them and sits on it, Return answers
//                                       it, and the window then takes keys;
//                                       GTK never complains of a dialog
//                                       without a parent
//   gui_desktop_driver panel-cancel     save panels cancelled at once, and a
//                                       moment after they open, leave no
//                                       window of GTK's behind
//   gui_desktop_driver unminimise ZORLA  Control+H minimises both windows;
//                                       `zorla` run again brings them back
//                                       and one of them is active
//   gui_desktop_driver frames           launched with three files on a screen
//                                       too small for a third cascade step:
//                                       every window has the size it was
//                                       given, each later one cascades from
//                                       the one before, and all of them lie
//                                       within the screen's work area
// Prints what it saw; exits 0 when the behaviour held, 3 when it did not.
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "main/bridge/Bootstrap.h"
#include "platform/GtkWindowPort.h"
#include "platform/X11Windows.h"
#include "tests/gui/GuiDriver.h"
#include "tests/gui/GuiFixtures.h"

namespace {

using namespace std::chrono_literals;
using zorla::gui::shownAlert;
namespace fs = std::filesystem;

constexpr auto kPatience = 45s;

fs::path fixtureFolder() { return zorla::gui::fixtureFolder("desktop-fixtures"); }

// GTK's complaints about dialogs mapped without a parent, as they are logged
// (GTK 4 logs through the structured writer).
int parentlessDialogs = 0;

GLogWriterOutput countParentless(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) noexcept {
  for (gsize i = 0; i < count; ++i) {
    if (std::strcmp(fields[i].key, "MESSAGE") != 0 || fields[i].length != -1) continue;
    if (std::strstr(static_cast<const char*>(fields[i].value), "without a transient parent")) ++parentlessDialogs;
  }
  return g_log_writer_default(level, fields, count, nullptr);
}

class Driver : public zorla::gui::GuiDriver {
 public:
  Driver(zorla::StudioApplication& app, std::string mode, std::string zorla)
      : GuiDriver(app, kPatience), mode_(std::move(mode)), zorla_(std::move(zorla)) {}

  void start() {
    app_.queue().post([this] {
      if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) return finish(false, "the test display is not X11");
      if (mode_ == "alert-in-front") return alertInFront();
      if (mode_ == "panel-cancel") return panelCancel();
      if (mode_ == "unminimise") return unminimise();
      if (mode_ == "frames") return frames();
      finish(false, "unknown mode " + mode_);
    });
  }

 private:
  GtkWindow* gtkWindow(std::size_t i) {
    return static_cast<zorla::GtkWindowPort&>(studio().documents()[i]->window()).gtkWindow();
  }

  // Whether `upper` is stacked above `lower` by the window manager.
  static bool above(GtkWindow* upper, GtkWindow* lower) {
    auto order = zorla::gui::stacking();
    auto u = std::find(order.begin(), order.end(), zorla::gui::xidOf(upper));
    auto l = std::find(order.begin(), order.end(), zorla::gui::xidOf(lower));
    return u != order.end() && l != order.end() && u > l;
  }

  // Whether the alert lies on the window: centred across it, top and bottom
  // within it, as an alert attached to its window sits.
  bool sitsOn(GtkWindow* alert, GtkWindow* window) {
    auto a = zorla::X11Windows::frame(alert);
    auto w = zorla::X11Windows::frame(window);
    if (!a || !w) return false;
    const double centre = a->x + a->width / 2 - (w->x + w->width / 2);
    const bool on = std::abs(centre) <= 16 && a->y >= w->y && a->y + a->height <= w->y + w->height;
    if (on) std::printf("alert at %s, window at %s\n", a->toString().c_str(), w->toString().c_str());
    return on;
  }

  void alertInFront(int answered = 0) {
    waitFor(
        [this] {
          return studio().documents().size() == 1 && window().ready() && shownAlert() &&
                 gtk_widget_get_mapped(GTK_WIDGET(gtkWindow(0))) && gtk_widget_get_mapped(GTK_WIDGET(shownAlert())) &&
                 above(GTK_WINDOW(shownAlert()), gtkWindow(0));
        },
        "an alert is stacked above the window that opened after it", [this, answered] {
          GtkWindow* alert = GTK_WINDOW(shownAlert());
          std::printf("alert %d \"%s\" above the window, transient for it: %d\n", answered + 1,
                      zorla::gui::text(shownAlert(), "text").c_str(),
                      gtk_window_get_transient_for(alert) == gtkWindow(0));
          if (gtk_window_get_transient_for(alert) != gtkWindow(0)) {
            return finish(false, "the alert is not transient for the window");
          }
          // The window manager may take a moment to place it.
          waitFor([this] { return shownAlert() && sitsOn(GTK_WINDOW(shownAlert()), gtkWindow(0)); },
                  "the alert sits on its window", [this, answered] {
                    if (answered > 0) return answerWithAKey(answered);
                    page("window.__keys = []; addEventListener('keydown', e => window.__keys.push(e.key)); return true;",
                         [this, answered](zorla::json::Value) { answerWithAKey(answered); });
                  });
        });
  }

  void answerWithAKey(int answered) {
    // The alert has the focus: Return answers it.
    waitFor([] { return shownAlert() && gtk_window_is_active(GTK_WINDOW(shownAlert())); }, "the alert has the focus",
            [this, answered] {
              // Held, so that the next alert cannot take its address.
              auto answering = std::make_shared<zorla::GRef<GtkWidget>>(
                  zorla::GRef<GtkWidget>::ref(GTK_WIDGET(shownAlert())));
              zorla::gui::press({}, XK_Return);
              waitFor([answering] { return GTK_WIDGET(shownAlert()) != answering->get(); }, "Return answers the alert",
                      [this, answered] {
                // The second file's alert comes up once the first is answered.
                if (answered == 0) return alertInFront(1);
                waitFor([this] { return !shownAlert() && !studio().services().sheets.hasModal(); },
                        "both alerts are answered", [this] {
                          zorla::gui::press({}, XK_x);
                          keysReachPage(0);
                        });
              });
            });
  }

  void keysReachPage(int tries) {
    page("return window.__keys.join(',');", [this, tries](zorla::json::Value keys) {
      const std::string seen = keys.is_string() ? std::string(keys.as_string()) : "";
      if (seen.find('x') != std::string::npos) {
        std::printf("the window took the key: %s; GTK complained of %d parentless dialogs\n", seen.c_str(),
                    parentlessDialogs);
        const bool ok = parentlessDialogs == 0;
        return finish(ok, ok ? "a failed launch file's alert is in front and, once answered, the window takes keys"
                             : "GTK mapped a dialog without a parent");
      }
      if (tries > 40) return finish(false, "the window does not take keys after the alert (saw: " + seen + ")");
      // The window manager gives the focus back a moment after the alert
      // goes; on a busy machine a key pressed before that goes nowhere, so
      // a person would press it again.
      if (tries % 5 == 4) zorla::gui::press({}, XK_x);
      app_.queue().after(100ms, [this, tries] { keysReachPage(tries + 1); });
    });
  }

  // Visible windows that are neither document windows nor ours to expect.
  std::vector<std::string> strayWindows() {
    std::vector<std::string> out;
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
      auto item = zorla::GRef<GtkWidget>::adopt(static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i)));
      if (!gtk_widget_get_visible(item.get()) || GTK_IS_APPLICATION_WINDOW(item.get())) continue;
      const char* title = gtk_window_get_title(GTK_WINDOW(item.get()));
      std::string what = G_OBJECT_TYPE_NAME(item.get());
      if (GTK_IS_MESSAGE_DIALOG(item.get())) what += " \"" + zorla::gui::text(GTK_MESSAGE_DIALOG(item.get()), "text") + "\"";
      out.push_back(what + (title ? std::string(" titled ") + title : ""));
    }
    return out;
  }

  // Panels cancelled in the turn they begin, on the next one, and after 1 to
  // 100 ms, one after another.
  void panelCancel() {
    waitFor([this] { return studio().documents().size() == 1 && window().ready(); }, "the window is ready",
            [this] { cancelPanelAfter(0); });
  }

  void cancelPanelAfter(std::size_t step) {
    static constexpr std::chrono::milliseconds kNextTurn{-1};
    static constexpr std::chrono::milliseconds kDelays[] = {0ms, kNextTurn, 1ms, 5ms, 20ms, 50ms, 100ms};
    if (step == std::size(kDelays)) {
      // GTK reports a folder it was still listing up to seconds later.
      app_.queue().after(3000ms, [this] {
        auto stray = strayWindows();
        for (const auto& w : stray) std::printf("left behind: %s\n", w.c_str());
        std::printf("GTK complained of %d parentless dialogs\n", parentlessDialogs);
        const bool ok = stray.empty() && parentlessDialogs == 0;
        finish(ok, ok ? "cancelled save panels leave no window behind"
                      : "a cancelled save panel left a window behind, or one without a parent came up");
      });
      return;
    }
    auto& panels = studio().services().panels;
    auto answered = std::make_shared<bool>(false);
    zorla::SavePanelRequest request{"Cancelled.ixa", {"ixa"}, std::nullopt};
    const zorla::PanelId id = panels.beginSavePanel(window().window(), std::move(request),
                                                    [answered](zorla::PanelAnswer) { *answered = true; });
    auto cancel = [this, id, step, answered] {
      studio().services().panels.cancelPanel(id);
      waitFor([answered] { return *answered; }, "the cancelled panel answers", [this, step] {
        std::printf("panel cancelled after %lld ms\n", static_cast<long long>(kDelays[step].count()));
        cancelPanelAfter(step + 1);
      });
    };
    if (kDelays[step] == 0ms) return cancel();
    // One turn later: right after the panel has been shown.
    if (kDelays[step] == kNextTurn) return app_.queue().post(cancel);
    app_.queue().after(kDelays[step], cancel);
  }

  static bool minimised(GtkWindow* window) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    return surface && (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED);
  }
  bool allMinimised(bool expected) {
    for (std::size_t i = 0; i < studio().documents().size(); ++i) {
      if (minimised(gtkWindow(i)) != expected) return false;
    }
    return true;
  }

  void unminimise() {
    waitFor([this] { return studio().documents().size() == 1 && window().ready(); }, "the first window is ready",
            [this] {
              studio().createWindow(zorla::WindowSession::fresh(), zorla::Bootstrap::newDocument("new"));
              waitFor(
                  [this] {
                    return studio().documents().size() == 2 && studio().documents()[1]->ready() &&
                           gtk_window_is_active(gtkWindow(1));
                  },
                  "the second window is ready and active", [this] {
                    zorla::gui::press({XK_Control_L}, XK_h);
                    waitFor([this] { return allMinimised(true); }, "Control+H minimises both windows",
                            [this] { launchAgain(); });
                  });
            });
  }

  void launchAgain() {
    std::printf("both windows minimised; running zorla again\n");
    runCommand({zorla_}, [this](int status, const std::string& err) {
      std::printf("zorla exited %d %s\n", status, err.c_str());
      if (status != 0) return finish(false, "the second zorla failed");
      waitFor(
          [this] { return allMinimised(false) && (gtk_window_is_active(gtkWindow(0)) || gtk_window_is_active(gtkWindow(1))); },
          "running zorla again brings the windows back and activates one", [this] {
            finish(true, "launching zorla again unminimises the windows and presents one");
          });
    });
  }

  void frames() {
    waitFor(
        [this] {
          auto& docs = studio().documents();
          if (docs.size() != 3) return false;
          for (std::size_t i = 0; i < 3; ++i) {
            if (!docs[i]->ready() || !gtk_widget_get_mapped(GTK_WIDGET(gtkWindow(i)))) return false;
          }
          return true;
        },
        "three windows are shown", [this] {
          // Let the window manager settle, then read back what it did.
          app_.queue().after(1000ms, [this] { checkFrames(); });
        });
  }

  void checkFrames() {
    auto& docs = studio().documents();
    const auto screens = docs[0]->window().screens();
    if (screens.empty()) return finish(false, "no screen is known");
    const zorla::WindowFrame area = screens.front();
    std::printf("work area %s\n", area.toString().c_str());
    std::vector<zorla::WindowFrame> frames;
    for (const auto& d : docs) {
      frames.push_back(d->window().frame());
      std::printf("window %s\n", frames.back().toString().c_str());
    }
    auto inside = [&area](const zorla::WindowFrame& f) {
      return f.x >= area.x && f.y >= area.y && f.x + f.width <= area.x + area.width &&
             f.y + f.height <= area.y + area.height;
    };
    for (const auto& f : frames) {
      if (f.width != zorla::DocumentWindow::kWidth || f.height != std::min<double>(zorla::DocumentWindow::kHeight, area.height)) {
        return finish(false, "a window does not have the size it was given");
      }
      if (!inside(f)) return finish(false, "a window leaves the work area");
    }
    for (std::size_t i = 1; i < frames.size(); ++i) {
      const zorla::WindowFrame wanted =
          frames[i - 1].offset(zorla::DocumentWindow::kCascade).constrainedTo({area});
      if (frames[i] != wanted) return finish(false, "a later window does not cascade from the one before");
    }
    finish(true, "windows opened at launch keep their size, cascade and stay within the work area");
  }

  std::string mode_;
  std::string zorla_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gui_desktop_driver alert-in-front | panel-cancel | unminimise ZORLA | frames\n");
    return 2;
  }
  g_log_set_writer_func(&countParentless, nullptr, nullptr);
  std::string mode = argv[1];
  std::vector<std::string> args{argv[0]};
  if (mode == "frames") {
    for (const char* name : {"One", "Two", "Three"}) {
      fs::path file = fixtureFolder() / (std::string(name) + ".ixa");
      std::ofstream(file) << R"({"format":"tessaron-ui","version":2,"id":"frames-)" << name << R"(","name":")"
                          << name << R"(","pages":[{"id":"p","name":"Page 1","nodes":[]}]})";
      args.push_back(file.string());
    }
  }
  if (mode == "alert-in-front") {
    for (const char* name : {"Broken.ixa", "Also broken.ixa"}) {
      fs::path broken = fixtureFolder() / name;
      std::ofstream(broken) << R"({"format":"tessaron-ui","version":)";
      args.push_back(broken.string());
    }
  }
  std::vector<char*> appArgv;
  for (auto& a : args) appArgv.push_back(a.data());
  appArgv.push_back(nullptr);
  zorla::StudioApplication app(static_cast<int>(args.size()), appArgv.data());
  Driver driver(app, mode, argc > 2 ? argv[2] : "");
  return zorla::gui::runDriven(app, driver);
}
