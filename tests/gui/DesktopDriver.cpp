// Drives the real application in-process for what a desktop user expects of
// its windows, reading back what the window manager did.
//   gui_desktop_driver alert-in-front   launched with a file that fails to
//                                       open: the alert is stacked above the
//                                       window that opens after it, Return
//                                       answers it, and the window then takes
//                                       keys; GTK never complains of a dialog
//                                       without a parent
// Prints what it saw; exits 0 when the behaviour held, 3 when it did not.
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/GtkWindowPort.h"
#include "tests/gui/GuiDriver.h"

namespace {

using namespace std::chrono_literals;
using zorla::gui::shownAlert;
namespace fs = std::filesystem;

constexpr auto kPatience = 45s;

fs::path fixtureFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  fs::path folder = fs::path(data && *data ? data : "/tmp") / "desktop-fixtures";
  fs::create_directories(folder);
  return folder;
}

// GTK's complaints about dialogs mapped without a parent, as they are logged.
int parentlessDialogs = 0;

void countParentless(const char*, GLogLevelFlags, const char* message, gpointer) noexcept {
  std::fprintf(stderr, "Gtk: %s\n", message);
  if (std::string(message).find("without a transient parent") != std::string::npos) ++parentlessDialogs;
}

class Driver : public zorla::gui::GuiDriver {
 public:
  Driver(zorla::StudioApplication& app, std::string mode) : GuiDriver(app, kPatience), mode_(std::move(mode)) {}

  void start() {
    app_.queue().post([this] {
      if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) return finish(false, "the test display is not X11");
      if (mode_ == "alert-in-front") return alertInFront();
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

  void alertInFront() {
    waitFor(
        [this] {
          return studio().documents().size() == 1 && window().ready() && shownAlert() &&
                 gtk_widget_get_mapped(GTK_WIDGET(gtkWindow(0))) &&
                 above(GTK_WINDOW(shownAlert()), gtkWindow(0));
        },
        "the alert is stacked above the window that opened after it", [this] {
          GtkWindow* alert = GTK_WINDOW(shownAlert());
          std::printf("alert \"%s\" above the window, transient for it: %d\n",
                      zorla::gui::text(shownAlert(), "text").c_str(),
                      gtk_window_get_transient_for(alert) == gtkWindow(0));
          if (gtk_window_get_transient_for(alert) != gtkWindow(0)) {
            return finish(false, "the alert is not transient for the window");
          }
          page("window.__keys = []; addEventListener('keydown', e => window.__keys.push(e.key)); return true;",
               [this](zorla::json::Value) { answerWithAKey(); });
        });
  }

  void answerWithAKey() {
    // The alert has the focus: Return answers it.
    waitFor([] { return shownAlert() && gtk_window_is_active(GTK_WINDOW(shownAlert())); }, "the alert has the focus",
            [this] {
              zorla::gui::press({}, XK_Return);
              waitFor([this] { return !shownAlert() && !studio().services().sheets.hasModal(); },
                      "Return answers the alert", [this] {
                        zorla::gui::press({}, XK_x);
                        keysReachPage(0);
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
      app_.queue().after(100ms, [this, tries] { keysReachPage(tries + 1); });
    });
  }

  std::string mode_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gui_desktop_driver alert-in-front\n");
    return 2;
  }
  g_log_set_handler("Gtk", GLogLevelFlags(G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_WARNING), &countParentless, nullptr);
  std::string mode = argv[1];
  std::vector<std::string> args{argv[0]};
  if (mode == "alert-in-front") {
    fs::path broken = fixtureFolder() / "Broken.ixa";
    std::ofstream(broken) << R"({"format":"tessaron-ui","version":)";
    args.push_back(broken.string());
  }
  std::vector<char*> appArgv;
  for (auto& a : args) appArgv.push_back(a.data());
  appArgv.push_back(nullptr);
  zorla::StudioApplication app(static_cast<int>(args.size()), appArgv.data());
  Driver driver(app, mode);
  return zorla::gui::runDriven(app, driver);
}
