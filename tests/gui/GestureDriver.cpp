// Feeds a pinch to the real application where its web view's zoom gesture
// delivers (the test display has no touch device, and XTest makes no
// gestures): the canvas camera must zoom by the pinch's scale about its
// centre, and WebKit's own page zoom must stay as it was. Exits 0 when it
// held, 3 when it did not.
//   gui_gesture_driver pinch
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

// Before GuiDriver.h: its X11 macros (Bool) would break Boost.JSON.
#include "main/studio/Studio.h"
#include "platform/web/GtkWebPort.h"
#include "tests/gui/GuiDriver.h"

namespace {

using namespace std::chrono_literals;
namespace json = zorla::json;
using zorla::PinchPhase;

constexpr auto kPatience = 45s;

constexpr const char* kCanvas = R"(const canvas = document.querySelector('svg.canvas');
const camera = document.querySelector('svg.canvas > g[transform]');
if (!canvas || !camera) return null;
const box = canvas.getBoundingClientRect();
return { left: box.left, top: box.top, width: box.width, height: box.height, transform: camera.getAttribute('transform') };)";

struct Camera {
  double panX = NAN, panY = NAN, zoom = NAN;
};

Camera parse(const std::string& transform) {
  Camera c;
  if (std::sscanf(transform.c_str(), "translate(%lf %lf) scale(%lf)", &c.panX, &c.panY, &c.zoom) != 3) return {};
  return c;
}

double number(const json::Object& o, const char* key) {
  const auto* v = o.if_contains(key);
  return v && v->is_number() ? v->to_number<double>() : NAN;
}

class Driver : public zorla::gui::GuiDriver {
 public:
  Driver(zorla::StudioApplication& app, std::string mode) : GuiDriver(app, kPatience), mode_(std::move(mode)) {}

  void start() {
    if (mode_ != "pinch") return finish(false, "unknown mode " + mode_);
    waitFor([this] { return !studio().documents().empty() && window().ready(); }, "a page is ready",
            [this] { steady(); });
  }

  // The canvas fits its drawing once it has a size: the pinch starts from a
  // camera that has stayed put for a while.
  void steady(std::string last = "") {
    measure([this, last](const json::Object& now) {
      std::string transform(json::stringMember(now, "transform").value_or(""));
      if (transform == last) return pinch(now);
      if (++polls_ > 100) return finish(false, "the camera never settled");
      this->after(300ms, [this, transform] { steady(transform); });
    });
  }

 private:
  void measure(std::function<void(const json::Object&)> then) {
    page(kCanvas, [this, then](json::Value value) {
      if (!value.is_object()) return finish(false, "the page has no canvas camera");
      then(value.as_object());
    });
  }

  void pinch(const json::Object& before) {
    auto& web = static_cast<zorla::GtkWebPort&>(window().web());
    zoomLevel_ = webkit_web_view_get_zoom_level(web.view());
    // A point well inside the canvas, in the view's coordinates.
    x_ = number(before, "left") + number(before, "width") / 3;
    y_ = number(before, "top") + number(before, "height") / 3;
    start_ = parse(std::string(json::stringMember(before, "transform").value_or("")));
    polls_ = 0;
    if (std::isnan(x_) || std::isnan(start_.zoom)) return finish(false, "the canvas cannot be measured");
    web.deliverPinch(PinchPhase::begin, 1, x_, y_);
    web.deliverPinch(PinchPhase::change, 1.5, x_, y_);
    web.deliverPinch(PinchPhase::change, 2, x_, y_);
    web.deliverPinch(PinchPhase::end, 2, x_, y_);
    poll();
  }

  void poll() {
    measure([this](const json::Object& after) {
      std::string transform(json::stringMember(after, "transform").value_or(""));
      Camera now = parse(transform);
      if (std::isnan(now.zoom) || now.zoom == start_.zoom) {
        if (++polls_ > 100) return finish(false, "the camera did not move: " + transform);
        return this->after(50ms, [this] { poll(); });
      }
      // The page point under the pinch's centre stays under it.
      double sx = x_ - number(after, "left"), sy = y_ - number(after, "top");
      double beforeX = (sx - start_.panX) / start_.zoom, afterX = (sx - now.panX) / now.zoom;
      double beforeY = (sy - start_.panY) / start_.zoom, afterY = (sy - now.panY) / now.zoom;
      bool doubled = std::abs(now.zoom - 2 * start_.zoom) < 1e-4 * start_.zoom;
      bool anchored = std::abs(beforeX - afterX) < 0.05 && std::abs(beforeY - afterY) < 0.05;
      auto& web = static_cast<zorla::GtkWebPort&>(window().web());
      bool pageZoomKept = webkit_web_view_get_zoom_level(web.view()) == zoomLevel_;
      std::printf("camera %s -> %s\n", describe(start_).c_str(), transform.c_str());
      if (!doubled) return finish(false, "the zoom did not double");
      if (!anchored) return finish(false, "the point under the pinch moved");
      if (!pageZoomKept) return finish(false, "the web view's own zoom changed");
      finish(true, "a pinch delivered to the web view zooms the canvas camera about its centre");
    });
  }

  static std::string describe(const Camera& c) {
    char text[160];
    std::snprintf(text, sizeof text, "translate(%g %g) scale(%g)", c.panX, c.panY, c.zoom);
    return text;
  }

  std::string mode_;
  double zoomLevel_ = 1, x_ = NAN, y_ = NAN;
  Camera start_;
  int polls_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gui_gesture_driver pinch\n");
    return 2;
  }
  return zorla::gui::runPlainLaunch<Driver>(argv[0], std::string(argv[1]));
}
