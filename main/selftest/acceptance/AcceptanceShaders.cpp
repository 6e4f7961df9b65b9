// The shader group: a mesh shader fill drawn through the page's real WebGL
// context, exported as PNG with its four corner colours in place, the
// static fill while the context is lost and the same picture once it is
// back, and, where the engine draws WebGL in a GPU process of its own, that
// process killed and the picture drawn again in the same page.
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SmokeImage.h"
#include "main/selftest/acceptance/AcceptanceSamples.h"
#include "main/selftest/SelfTestRun.h"
#include "main/selftest/scripts/shadersLoseAndRestore.js.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

constexpr std::string_view kWebGlLabel = "real WebGL context drives the shader paint in WKWebView";
constexpr std::string_view kCornersLabel = "exported shader pixels land at the right corners in WebKit";
constexpr std::string_view kFallbackLabel = "context loss in WKWebView drops to the static fallback";
constexpr std::string_view kRestoreLabel = "context restore repaints identical shader pixels";
// The text stops at an open parenthesis on purpose: acceptGpuProcessLoss adds the events the page
// recorded and the closing one, so a passing label ends in "(lost restored)" and a failing one
// shows what came instead.
constexpr std::string_view kGpuLabel =
    "a killed GPU process loses the WebGL context and the shader repaints in the same renderer (";
constexpr std::string_view kGpuUnavailable = "GPU process identity unavailable: real GPU kill skipped\n";
constexpr std::string_view kExportName = "Shaded.png";

// The first WebGL context any canvas of the page makes is kept for the group.
constexpr std::string_view kContextHook =
    "if(!window.__zorlaGlHook){window.__zorlaGlHook=true;const get=HTMLCanvasElement.prototype.getContext;"
    "HTMLCanvasElement.prototype.getContext=function(type,...rest){const c=get.call(this,type,...rest);"
    "if(type==='webgl'&&c&&!window.__zorlaGl)window.__zorlaGl=c;return c;};}return true;";

// The picture through which the page paints the shader fill; null while the
// static fallback shows.
constexpr std::string_view kRaster =
    "const raster=()=>{const e=document.querySelector('#zorla-design-canvas pattern[id^=\"fill-accept-rect\"] image');"
    "return e?e.getAttribute('href'):null;};";

// Needs kRaster in front of it for raster(), and kContextHook run earlier for window.__zorlaGl.
// The wait comes first because the context is only worth reading once a picture has been painted.
// Of the reply only gl is checked; href is cut to 30 characters so that the whole picture does not
// travel back with it.
constexpr std::string_view kDrawn =
    "await wait(raster,'shader raster on canvas',8000);const gl=window.__zorlaGl;"
    "return {gl:!!gl&&typeof gl.getParameter==='function',renderer:gl?String(gl.getParameter(gl.VERSION)):'',"
    "href:String(raster()).slice(0,30),status:status()};";

// The pause after the click gives the page 150 ms to take in the selection before the export is
// clicked.
constexpr std::string_view kSelectRect =
    "document.querySelector('[data-layer-id=\"accept-rect\"]').click();"
    "await new Promise(z=>setTimeout(z,150));return true;";

constexpr std::string_view kLoseAndRestore = selftestScripts::shadersLoseAndRestore;

// Runs while the context is still alive, since DOM events are not replayed to listeners added
// later. The list starts empty on each run and keeps the order in which the events arrive.
constexpr std::string_view kGpuListeners =
    "window.__gpu=[];const c=window.__zorlaGl.canvas;"
    "c.addEventListener('webglcontextlost',()=>window.__gpu.push('lost'));"
    "c.addEventListener('webglcontextrestored',()=>window.__gpu.push('restored'));return true;";

// The restored event is awaited before the picture: right after the kill the old picture may still
// be in place, and raster() alone would accept it. The events come back joined by blanks in their
// order of arrival.
constexpr std::string_view kGpuBack =
    "await wait(()=>window.__gpu.includes('restored'),'GPU context restored',12000);"
    "await wait(raster,'shader back after GPU process death',6000);return window.__gpu.join(' ');";

using namespace smokeflow;

json::Object shaderPaint() {
  // These four colours are the ones checkCorners expects, so a change here must be made there too.
  // Time 0, animate off and a set seed keep the paint's inputs constant, which the comparison
  // before and after a context loss relies on.
  json::Object params{{"topLeft", "#ff0000"}, {"topRight", "#00ff00"}, {"bottomLeft", "#0000ff"},
                      {"bottomRight", "#ffffff"}, {"bend", 0},          {"speed", 0.4}};
  json::Object shader{{"shaderId", "zorla.mesh"}, {"version", 1},     {"params", std::move(params)},
                      {"time", 0},                {"animate", false}, {"seed", 1}};
  // Neither stop has a corner colour, so the stops cannot pass for the mesh: the first is 255,
  // 138, 91 where the top left corner has to be 255, 0, 0.
  json::Array stops{json::Object{{"id", "s1"}, {"position", 0}, {"color", "#ff8a5b"}, {"opacity", 1}},
                    json::Object{{"id", "s2"}, {"position", 1}, {"color", "#4a6cf7"}, {"opacity", 1}}};
  return {{"id", "shader-paint"}, {"type", "shader"}, {"visible", true}, {"opacity", 1},
          {"color", "#ff8a5b"},   {"angle", 0},       {"cx", 0.5},       {"cy", 0.5},
          {"radius", 0.5},        {"stops", std::move(stops)},           {"shader", std::move(shader)}};
}

bool boolIs(const std::optional<json::Value>& reply, std::string_view key) {
  // A missing reply, a reply that is no object, a missing key and a value that is not a boolean
  // all count as false, so a truthy number or string from the page does not pass a check.
  if (!reply || !reply->is_object()) return false;
  const auto* value = json::member(reply->get_object(), key);
  return value && value->is_bool() && value->get_bool();
}

// The exported picture's corners, in order, against red, green, blue and
// white; the first that misses fails the check.
bool checkCorners(SelfTestRun& studio, const std::string& bytes) {
  auto image = SelfTestRun::decoded(bytes);
  if (!image) {
    studio.smokeFail("shader PNG decode");
    return false;
  }
  const int w = image->width;
  const int h = image->height;
  // Each sample lies two pixels in from both edges, off the outermost pixels: in a picture 100
  // wide the columns are 2 and 97, where the edges are 0 and 99. Width and height come from the
  // decoded image, so the export's size is not fixed here.
  auto placed = samplesMatch(studio, *image,
                             {{2, 2, {255, 0, 0}}, {w - 3, 2, {0, 255, 0}}, {2, h - 3, {0, 0, 255}},
                              {w - 3, h - 3, {255, 255, 255}}},
                             40);
  // An empty result means there is no comparison to judge, so the check is not recorded; the
  // caller stops on false either way.
  if (!placed) return false;
  return studio.check(*placed, kCornersLabel);
}

}  // namespace

// Takes the common acceptance document and gives its second node the shader as its only paint. The
// group's scripts look for that layer as accept-rect, in the selection click and in the pattern's
// id, so the node at index 1 has to be that one.
std::string SelfTestRun::shaderDocument() {
  return acceptanceDocument("accept-shader", "Shaded", {}, {}, [](json::Array& nodes) {
    auto& rect = nodes.at(1).as_object();
    rect["paints"] = json::Array{shaderPaint()};
    rect["name"] = "Shaded";
  });
}

// The callbacks are built last step first, so read them from the bottom: install the hook, load
// the document, check the context, select the layer, export, check the corners, close the dialog,
// then go on to acceptContextLoss. A failed check returns without calling done, which stops the
// chain there.
void SelfTestRun::acceptShaders(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                           std::function<void()> done) {
  // Set before the export is clicked, so that it names the same folder in which saved looks for
  // the file below.
  hooks_.smokeSaveDirectory = folder;
  auto exported = [folder, done](SelfTestRun& s, const WindowPtr& w) {
    s.saved(folder, std::string(kExportName), 30,
            resumeWith<std::filesystem::path, std::string>(
                s, w, [done](SelfTestRun& s2, const WindowPtr& w2, std::filesystem::path, std::string bytes) {
                  if (!checkCorners(s2, bytes)) return;
                  s2.closeDialog(*w2, resume(s2, w2, [done](SelfTestRun& s3, const WindowPtr& w3) {
                    s3.acceptContextLoss(w3, done);
                  }));
                }));
  };
  auto drawn = [exported](SelfTestRun& s, const WindowPtr& w, std::optional<json::Value> reply) {
    if (!s.check(boolIs(reply, "gl"), kWebGlLabel)) return;
    s.page(*w, std::string(kSelectRect), resumeWith<std::optional<json::Value>>(
                                             s, w, [exported](SelfTestRun& s2, const WindowPtr& w2, auto) {
                                               s2.clickExport(*w2, "png", resume(s2, w2, exported));
                                             }));
  };
  // The hook comes before the document because it only sees getContext calls made after it is
  // installed; a context made earlier would leave window.__zorlaGl unset and fail the first check.
  script(*this, window, std::string(kContextHook), [drawn](SelfTestRun& s, const WindowPtr& w) {
    s.loadDocument(*w, shaderDocument(), resume(s, w, [drawn](SelfTestRun& s2, const WindowPtr& w2) {
      s2.page(*w2, std::string(kRaster) + std::string(kDrawn), resumeWith<std::optional<json::Value>>(s2, w2, drawn));
    }));
  });
}

// One script loses and restores the context and reports both halves. The fallback is checked
// before the repaint, so a failure names the earlier stage, and the GPU step starts only when both
// hold.
void SelfTestRun::acceptContextLoss(const std::shared_ptr<DocumentWindow>& window, std::function<void()> done) {
  page(*window, std::string(kRaster) + std::string(kLoseAndRestore),
       resumeWith<std::optional<json::Value>>(
           *this, window, [done](SelfTestRun& s, const WindowPtr& w, std::optional<json::Value> reply) {
             if (!s.check(boolIs(reply, "lost"), kFallbackLabel)) return;
             if (!s.check(boolIs(reply, "same"), kRestoreLabel)) return;
             s.acceptGpuProcessLoss(w, done);
           }));
}

void SelfTestRun::acceptGpuProcessLoss(const std::shared_ptr<DocumentWindow>& window, std::function<void()> done) {
  auto pid = window->web().gpuProcessIdentifier();
  // Covers an engine that gives no identifier as well as a number that names no single process:
  // for POSIX kill, zero and negative values address groups of processes. The group then ends with
  // a note on the error output and no check recorded.
  if (!pid || *pid <= 0) {
    app().services().app.writeError(kGpuUnavailable);
    return done();
  }
  // The kill waits until the listeners are in the page. The process number is copied into the
  // callback, so the signal goes to the process seen at the start of this step.
  script(*this, window, std::string(kGpuListeners), [pid = *pid, done](SelfTestRun& s, const WindowPtr& w) {
    if (!w->web().signalGpuProcess(pid, SIGKILL)) return s.smokeFail("GPU process signal");
    s.page(*w, std::string(kRaster) + std::string(kGpuBack),
           resumeWith<std::optional<json::Value>>(
               s, w, [done](SelfTestRun& s2, const WindowPtr&, std::optional<json::Value> reply) {
                 // A reply that is not a string becomes an empty list, which fails the check below
                 // with "()" at the end of its label.
                 std::string events = reply && reply->is_string() ? std::string(reply->get_string()) : "";
                 // The match is exact: one loss followed by one restore. A second loss, as in
                 // "lost restored lost", fails even though the picture came back.
                 if (!s2.check(events == "lost restored", std::string(kGpuLabel) + events + ")")) return;
                 done();
               }));
  });
}

}  // namespace zorla
