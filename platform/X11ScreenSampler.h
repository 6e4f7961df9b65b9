#pragma once
// A screen colour sampler of our own for X11 desktops without a portal: the
// root window is captured when sampling starts, and one undecorated window
// per monitor shows that capture under a crosshair while it holds the pointer
// and the keyboard, so no click reaches another program. A left click picks
// the captured pixel under the pointer (the screen counts as sRGB); Escape, a
// right click or losing the focus cancels.
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/ports/ColorSampler.h"
#include "main/ports/MainQueue.h"
#include "platform/GRef.h"

namespace zorla {

class X11ScreenSampler {
 public:
  using Done = std::function<void(SampleResult)>;

  // Starts sampling on `display`, which must be an X11 display. `done` runs
  // once, on the main queue; the sampler has closed its windows by then.
  static void start(MainQueue& queue, GdkDisplay* display, Done done);

  // A captured screen: rows of red, green and blue bytes.
  struct Capture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    std::optional<ScreenColor> at(int x, int y) const;
  };

  ~X11ScreenSampler();
  X11ScreenSampler(const X11ScreenSampler&) = delete;
  X11ScreenSampler& operator=(const X11ScreenSampler&) = delete;

 private:
  struct Overlay {
    X11ScreenSampler* owner = nullptr;
    GRef<GtkWindow> window;
    GdkRectangle area{};  // the monitor, in capture pixels
  };

  X11ScreenSampler(MainQueue& queue, GdkDisplay* display, Done done);
  void open();
  void grab(int attempt);
  void finish(SampleResult result);
  void picked(Overlay& overlay, double x, double y);
  void checkFocus();

  static void onPressed(GtkGestureClick* gesture, int presses, double x, double y, gpointer overlay) noexcept;
  static gboolean onKey(GtkEventControllerKey*, guint keyval, guint, GdkModifierType, gpointer self) noexcept;
  static void onActive(GObject*, GParamSpec*, gpointer self) noexcept;

  MainQueue& queue_;
  GdkDisplay* display_;
  Done done_;
  Capture capture_;
  std::vector<std::unique_ptr<Overlay>> overlays_;
  bool grabbed_ = false;
  bool wasActive_ = false;
  bool finished_ = false;
  // Keeps the sampler alive until it has finished.
  std::shared_ptr<X11ScreenSampler> self_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorla
