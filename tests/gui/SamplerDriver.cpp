// Drives the screen colour sampler of the real application for the GUI tests:
// shows a window of one known colour, runs "native-sample-color" and clicks
// the middle of that window with XTest, then checks that the page was told
// that colour; a second run is cancelled with Escape and must send nothing
// and leave the command enabled. Exits 0 when that held, 3 when it did not.
//   gui_sampler_driver pick-and-cancel
//   gui_sampler_driver screenshot FILE   saves the screen while the sampler shows
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "main/studio/Studio.h"
#include "tests/gui/GuiDriver.h"

// Xlib's macros (Bool, Status, None) clash with C++ headers: it comes last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/x11/gdkx.h>

namespace {

using namespace std::chrono_literals;
namespace json = zorla::json;

constexpr auto kPatience = 30s;
// Time for a new window to be drawn, and for the sampler to take the pointer.
constexpr auto kSettle = 800ms;
constexpr const char* kSwatch = "#2a7fd4";
// The status notices that report a sample, each once (the notice area and
// each notice in it both have the status role).
constexpr const char* kStatusTexts =
    "return [...new Set([...document.querySelectorAll('[role=status]')].map((e) => e.textContent)"
    ".filter((t) => t.startsWith('Sampled ')))].join('\\n');";
// The colours the page keeps as recent ones.
constexpr const char* kRecentColours =
    "return [...document.querySelectorAll('#recent-colours option')].map((o) => o.value).join(' ');";

int occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class Driver : public zorla::gui::GuiDriver {
 public:
  Driver(zorla::StudioApplication& app, std::vector<std::string> args)
      : GuiDriver(app, kPatience), args_(std::move(args)) {}

  void start() {
    waitFor([this] { return ready(); }, "the first window's page is ready", [this] { showSwatch(); });
  }

 private:
  bool ready() {
    auto& docs = studio().documents();
    return !docs.empty() && docs.front()->ready();
  }

  static GtkWidget* overlay() {
    return zorla::gui::visibleToplevel([](GtkWidget* w) {
      const char* title = gtk_window_get_title(GTK_WINDOW(w));
      return title && std::string(title) == "Sample Screen Color";
    });
  }

  std::shared_ptr<zorla::MenuItem> sampleItem() { return item("Edit", "native-sample-color"); }

  // A window of one colour, in front of the document window.
  void showSwatch() {
    auto* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, (std::string(".zorla-swatch { background: ") + kSwatch + "; }").c_str(),
                                    -1);
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_USER);
    g_object_unref(provider);
    swatch_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(swatch_, "Swatch");
    gtk_window_set_default_size(swatch_, 240, 240);
    gtk_widget_add_css_class(GTK_WIDGET(swatch_), "zorla-swatch");
    gtk_window_present(swatch_);
    waitFor([this] { return zorla::gui::xidOf(swatch_) != 0 && gtk_widget_get_mapped(GTK_WIDGET(swatch_)); },
            "the swatch window is shown", [this] { after(kSettle, [this] { sample(); }); });
  }

  // Starts the sampler as the menu command does and waits until it shows.
  void startSampler(std::function<void()> then) {
    auto item = sampleItem();
    if (!item) return finish(false, "Edit has no Sample Screen Color item");
    studio().menus().validateMenus();
    if (!item->enabled) return finish(false, "Sample Screen Color is disabled before sampling");
    studio().command("native-sample-color");
    if (!window().colors().colorSampling()) return finish(false, "the window does not record a running sampler");
    studio().menus().validateMenus();
    if (item->enabled) return finish(false, "Sample Screen Color stays enabled while the sampler runs");
    waitFor([] { return overlay() != nullptr; }, "the sampler's window shows", [this, then] { after(kSettle, then); });
  }

  void sample() {
    if (args_.size() == 2 && args_[0] == "screenshot") {
      return startSampler([this] { screenshot(args_[1]); });
    }
    startSampler([this] { clickSwatch(); });
  }

  void clickSwatch() {
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, zorla::gui::xidOf(swatch_), DefaultRootWindow(display),
                          gtk_widget_get_width(GTK_WIDGET(swatch_)) / 2, gtk_widget_get_height(GTK_WIDGET(swatch_)) / 2,
                          &x, &y, &child);
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XFlush(display);
    waitFor([this] { return !window().colors().colorSampling() && overlay() == nullptr; }, "the sampler closes after a click",
            [this] { waitForNotice(0ms); });
  }

  void waitForNotice(std::chrono::milliseconds waited) {
    page(kStatusTexts, [this, waited](json::Value texts) {
      const std::string shown = texts.is_string() ? std::string(texts.as_string()) : "";
      if (occurrences(shown, std::string("Sampled ") + kSwatch) == 1) return cancelWithEscape();
      if (waited >= 8s) {
        auto* alert = zorla::gui::shownAlert();
        return finish(false, "the page did not report " + std::string(kSwatch) + "; it shows: " + shown +
                                 (alert ? "; alert: " + zorla::gui::text(alert, "text") + " / " +
                                              zorla::gui::text(alert, "secondary-text")
                                        : std::string()));
      }
      after(100ms, [this, waited] { waitForNotice(waited + 100ms); });
    });
  }

  void cancelWithEscape() {
    startSampler([this] {
      zorla::gui::press({}, XK_Escape);
      waitFor([this] { return !window().colors().colorSampling() && overlay() == nullptr; }, "Escape closes the sampler",
              [this] {
                studio().menus().validateMenus();
                auto item = sampleItem();
                if (!item->enabled || !zorla::gui::drawnEnabled(app_, *item)) {
                  return finish(false, "Sample Screen Color is not enabled again after Escape");
                }
                // Nothing more reaches the page.
                after(kSettle, [this] {
                  page(kRecentColours, [this](json::Value colours) {
                    const std::string kept = colours.is_string() ? std::string(colours.as_string()) : "";
                    const bool once = kept == kSwatch;
                    finish(once, once ? "picked " + std::string(kSwatch) + " from the screen; Escape sent nothing"
                                      : "the page's recent colours are not just the one sample: " + kept);
                  });
                });
              });
    });
  }

  void screenshot(const std::string& file) {
    bool saved = zorla::gui::saveScreen(file);
    zorla::gui::press({}, XK_Escape);
    finish(saved, saved ? "screen saved to " + file : "could not run import");
  }

  std::vector<std::string> args_;
  GtkWindow* swatch_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  return zorla::gui::runPlainLaunch<Driver>(argv[0], std::vector<std::string>(argv + 1, argv + argc));
}
