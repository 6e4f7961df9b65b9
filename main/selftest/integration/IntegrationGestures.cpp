// Integration steps 5 and 6: pinch gestures on the canvas zoom its camera
// and are taken by the page, an invalid scale keeps the camera finite; and
// the page follows the application's dark and light appearance while it runs.
#include <optional>
#include <string>
#include <utility>

#include "main/selftest/integration/IntegrationFlow.h"

namespace zorla {

namespace {

using integration::evaluate;
using integration::Next;
using integration::script;
using integration::waitFor;
using integration::WindowPtr;

// Plain events carrying a scale and a point, as the view's own gestures do,
// fired at the canvas: a pinch to twice the size, then a tiny and an
// invalid scale.
constexpr const char* kPinchScript =
    "const camera=()=>{const g=document.querySelector('svg.canvas > g[transform]');"
    "return g?g.getAttribute('transform'):null;};"
    "const before=camera();"
    "const canvas=document.querySelector('svg.canvas');"
    "const box=canvas.getBoundingClientRect();"
    "const x=box.left+300,y=box.top+200;"
    "const native=typeof GestureEvent==='function';"
    "const fire=(type,scale)=>{const e=new Event(type,{bubbles:true,cancelable:true});"
    "e.scale=scale;e.clientX=x;e.clientY=y;canvas.dispatchEvent(e);return e.defaultPrevented;};"
    "const prevented=[fire('gesturestart',1),fire('gesturechange',1.5),fire('gesturechange',2)];"
    "fire('gestureend',2);"
    "await new Promise(r=>setTimeout(r,120));"
    "const after=camera();"
    "fire('gesturestart',1);fire('gesturechange',1e-9);fire('gesturechange',NaN);fire('gestureend',1);"
    "await new Promise(r=>setTimeout(r,120));"
    "const clamped=camera();"
    "return {native,prevented:prevented.every(Boolean),before,after,clamped};";

constexpr const char* kFollowSystem =
    "localStorage.setItem('ixa-theme','system');"
    "window.dispatchEvent(new StorageEvent('storage',{key:'ixa-theme'}));return true;";
constexpr const char* kForgetTheme =
    "localStorage.removeItem('ixa-theme');"
    "window.dispatchEvent(new StorageEvent('storage',{key:'ixa-theme'}));return true;";
constexpr std::string_view kDark =
    "matchMedia('(prefers-color-scheme: dark)').matches && document.querySelector('.app.theme-dark')";
constexpr std::string_view kLight =
    "!matchMedia('(prefers-color-scheme: dark)').matches && document.querySelector('.app.theme-light')";

std::optional<std::string> text(const json::Object& report, std::string_view key) {
  auto found = json::stringMember(report, key);
  return found ? std::optional<std::string>(*found) : std::nullopt;
}

bool isTrue(const json::Object& report, std::string_view key) { return json::boolMember(report, key) == true; }

void setAppearance(SelfTestRun& studio, Appearance::Mode mode) {
  if (auto* appearance = studio.app().services().appearance) appearance->set(mode);
}

}  // namespace

void SelfTestRun::integrationPinch(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next) {
  evaluate(*this, window, kPinchScript, [next](SelfTestRun& s, const WindowPtr&, std::optional<json::Value> result) {
    if (!result || !result->is_object()) return s.smokeFail("pinch report");
    const auto& report = result->as_object();
    if (!s.check(isTrue(report, "native"), "this WebKit exposes GestureEvent, the pinch delivery path")) return;
    // Missing or not text counts as different from text, and two missing
    // values as equal.
    auto before = text(report, "before"), after = text(report, "after");
    if (!s.check(isTrue(report, "prevented") && before != after, "pinch gesture events zoom the canvas camera")) {
      return;
    }
    auto clamped = text(report, "clamped");
    if (!s.check(clamped && clamped->find("NaN") == std::string::npos, "invalid pinch scale leaves a finite camera")) {
      return;
    }
    next();
  });
}

void SelfTestRun::integrationAppearance(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next) {
  script(*this, window, kFollowSystem, [next](SelfTestRun& s, const WindowPtr& w) {
    setAppearance(s, Appearance::Mode::dark);
    waitFor(s, w, kDark, [next](SelfTestRun& s2, const WindowPtr& w2) {
      if (!s2.check(true, "actual WKWebView follows macOS dark appearance")) return;
      setAppearance(s2, Appearance::Mode::light);
      waitFor(s2, w2, kLight, [next](SelfTestRun& s3, const WindowPtr& w3) {
        if (!s3.check(true, "actual WKWebView follows macOS light appearance while running")) return;
        setAppearance(s3, Appearance::Mode::system);
        script(s3, w3, kForgetTheme, [next](SelfTestRun&, const WindowPtr&) { next(); });
      });
    });
  });
}

}  // namespace zorla
