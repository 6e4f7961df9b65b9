// The code and painter groups: a code layer stays inert until Run, runs in
// an opaque guest frame without fetch, and "Save code and preview" stores a
// picture of what it really showed; with the guest's own canvas refused as
// tainted, the page's DOM painter draws that picture, boxes, borders,
// canvas pixels and glyphs included. Both bind the window to a project file
// of the run's folder for the page's save and read the preview back from disk.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SmokeImage.h"
#include "main/selftest/SmokeSession.h"
#include "main/selftest/acceptance/AcceptanceSamples.h"
#include "main/selftest/SelfTestRun.h"
#include "main/selftest/scripts/codeRunProbe.js.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/Base64.h"
#include "projectmodel/ProjectFileSafety.h"

namespace zorla {

namespace {

constexpr std::string_view kInertLabel = "code source stays inert until explicit Run";
constexpr std::string_view kOpaqueLabel = "code runs in an opaque WKWebView frame with fetch removed";
constexpr std::string_view kPreviewLabel = "code layer preview captured in WebKit holds the real rendered pixels";
constexpr std::string_view kPainterLabel =
    "the DOM painter draws background, box, per-side border and canvas pixels in WebKit";
constexpr std::string_view kCodeMissing = "code preview missing from saved project";
constexpr std::string_view kPainterMissing = "painted preview missing from saved project";

constexpr std::string_view kCodeHtml = "<div id=\"m\">start</div><div id=\"box\"></div>";
// The blue box covers 10 to 70 on both axes, so codePreview can sample its middle at (40, 40). The
// text starts at (100, 100), and the other sample at (280, 170) lies beyond the short word, on the
// green background.
constexpr std::string_view kCodeCss =
    "html,body{margin:0;height:100%;background:#00ff00}#box{position:absolute;left:10px;top:10px;width:60px;"
    "height:60px;background:#0000ff;border-radius:4px}#m{position:absolute;left:100px;top:100px;font:40px "
    "sans-serif;color:#000}";
// A frame with an opaque origin reports self.origin as the string "null", and typeof gives
// "undefined" for a fetch that has been removed, without throwing. The target "*" lets the message
// reach the parent whatever its origin is.
constexpr std::string_view kCodeJs =
    "document.getElementById('m').textContent='ran';parent.postMessage({zorla:'probe',origin:self.origin,fetch:"
    "typeof fetch},'*');";

constexpr std::string_view kPainterHtml =
    "<div id=\"box\"></div><p id=\"m\">Painted text</p><input id=\"f\" value=\"Field\"><canvas id=\"c\" "
    "width=\"40\" height=\"40\"></canvas>";
// With the default box sizing the 6px border is added outside the 60px height: red covers 10 to 16
// from the top and blue 16 to 76. The canvas covers 240 to 280 across and 20 to 60 down.
// painterPreview takes its sample points from these numbers, so a change here needs one there.
constexpr std::string_view kPainterCss =
    "html,body{margin:0;height:100%;background:#00ff00}#box{position:absolute;left:10px;top:10px;width:60px;"
    "height:60px;background:#0000ff;border-radius:6px;border-top:6px solid #ff0000}#m{position:absolute;"
    "left:100px;top:90px;margin:0;font:32px sans-serif;color:#000}#f{position:absolute;left:100px;top:150px}"
    "#c{position:absolute;left:240px;top:20px}";
// The fill covers the full 40 by 40 canvas, so its centre has the colour only if the canvas's own
// pixels were copied; the style sheet contains no magenta.
constexpr std::string_view kPainterJs =
    "document.getElementById('c').getContext('2d').fillStyle='#ff00ff';document.getElementById('c')."
    "getContext('2d').fillRect(0,0,40,40);";

// In every frame but the top one, the first picture read from a wide canvas
// is refused as a tainted canvas would be.
constexpr std::string_view kTaintScript =
    "(()=>{if(window.top===window)return;const original=HTMLCanvasElement.prototype.toDataURL;let refused=false;"
    "HTMLCanvasElement.prototype.toDataURL=function(...args){if(!refused&&this.width>=300){refused=true;"
    "throw new DOMException('tainted','SecurityError');}return original.apply(this,args);};})();";

// This fragment returns nothing, so that another can be joined to its end. It leaves the code
// dialog open, which is the state both kRunProbe and kRunThenSave start from.
constexpr std::string_view kOpenEditor =
    "document.querySelector('[data-layer-id=\"accept-rect\"]').click();"
    "await wait(()=>find('Edit code'),'code inspector');click('Edit code');"
    "await wait(()=>find('Run code'),'code dialog');";

// acceptCodeLayer expects this script to reply with an object holding "framesBefore" and the
// "probe" array.
constexpr std::string_view kRunProbe = selftestScripts::codeRunProbe;

// The closing of the dialog is taken as the sign that the preview is stored, so the project must
// not be saved before this wait ends.
constexpr std::string_view kSavePreview =
    "click('Save code and preview');"
    "await wait(()=>!document.querySelector('.code-layer-dialog'),'dialog closes after preview',8000);return true;";

// The guest frame appears before its script has necessarily drawn, so a further 300 milliseconds
// pass before the picture is requested.
constexpr std::string_view kRunThenSave =
    "click('Run code');await wait(()=>document.querySelector('[data-guest-frame]'),'guest');"
    "await new Promise(z=>setTimeout(z,300));";

constexpr std::string_view kSave = "return await window.__studioSave();";

using namespace smokeflow;

// Builds a project whose second node is turned into a code layer with the given sources. The node
// keeps its id, and kOpenEditor and savedPreview both find the layer by "accept-rect", so that id
// must belong to this node.
std::string codeDocument(std::string_view id, std::string_view name, std::string_view layerName,
                         std::string_view html, std::string_view css, std::string_view js) {
  json::Object code{{"version", 1}, {"html", html}, {"css", css}, {"js", js}, {"properties", json::Array{}},
                    {"values", json::Object{}}, {"preview", "none"}};
  return SelfTestRun::acceptanceDocument(id, name, {}, {}, [&](json::Array& nodes) {
    // The node must exist, since at() throws for an index out of range.
    auto& layer = nodes.at(1).as_object();
    layer["type"] = "code";
    layer["name"] = layerName;
    // The sources are moved out of the enclosing function's variable, so this edit can serve a
    // single call.
    layer["code"] = std::move(code);
    layer["parentId"] = nullptr;
    layer["x"] = 40;
    layer["y"] = 40;
    // The layer measures 320 by 200, and both preview checks convert their sample points from that
    // size. The width also exceeds the 300 at which kTaintScript refuses a picture, while the
    // guest's own 40 pixel canvas stays below it.
    layer["width"] = 320;
    layer["height"] = 200;
  });
}

// The preview stored as the first image paint of "accept-rect" on the first
// page of the saved project, decoded; none when any step of the way fails.
std::optional<SmokeImage> savedPreview(const std::filesystem::path& file) {
  auto bytes = ProjectFileSafety::readBounded(file);
  if (!bytes) return std::nullopt;
  auto root = json::parse(*bytes);
  if (!root || !root->is_object()) return std::nullopt;
  const auto* pages = json::arrayMember(root->get_object(), "pages");
  if (!pages || pages->empty() || !pages->front().is_object()) return std::nullopt;
  const auto* nodes = json::arrayMember(pages->front().get_object(), "nodes");
  if (!nodes) return std::nullopt;
  const json::Object* node = nullptr;
  for (const auto& value : *nodes) {
    if (value.is_object() && json::stringMember(value.get_object(), "id") == "accept-rect") {
      node = &value.get_object();
      break;
    }
  }
  const auto* paints = node ? json::arrayMember(*node, "paints") : nullptr;
  if (!paints) return std::nullopt;
  std::optional<std::string_view> image;
  // The search ends at the first paint of type "image", even when that paint has no image string;
  // a later one is not tried.
  for (const auto& paint : *paints) {
    if (paint.is_object() && json::stringMember(paint.get_object(), "type") == "image") {
      image = json::stringMember(paint.get_object(), "image");
      break;
    }
  }
  if (!image) return std::nullopt;
  // The last piece after a comma that is not empty: the base64 of a data URL.
  std::string_view last;
  // These views point into strings owned by `root`, which must stay alive until the decoding is
  // done. For "data:image/png;base64,AAAA" the pieces are "data:image/png;base64" and "AAAA", and
  // the second one is kept. A value without a comma is taken whole.
  std::string_view rest = *image;
  while (!rest.empty()) {
    auto comma = rest.find(',');
    auto piece = rest.substr(0, comma);
    if (!piece.empty()) last = piece;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  auto decoded = Base64::decode(last);
  if (!decoded) return std::nullopt;
  return SelfTestRun::decoded(*decoded);
}

// The first three entries must be the strings "null", "null" and "undefined" in that order. A JSON
// null is not a string and fails, as does a shorter array; entries after the third are ignored.
bool probedOpaque(const json::Object& reply) {
  const auto* probe = json::arrayMember(reply, "probe");
  if (!probe || probe->size() < 3) return false;
  const char* wanted[] = {"null", "null", "undefined"};
  for (std::size_t i = 0; i < 3; ++i) {
    if (!(*probe)[i].is_string() || (*probe)[i].get_string() != wanted[i]) return false;
  }
  return true;
}

// Binds the window to `file`, saves through the page and hands on the
// preview read back from that file.
void saveAndRead(SelfTestRun& studio, const WindowPtr& window, std::filesystem::path file, std::string_view missing,
                 std::function<void(SelfTestRun&, const WindowPtr&, const SmokeImage&)> then) {
  // Binding comes first because the page's save writes to the window's file, and savedPreview then
  // opens the same path.
  bindToFile(*window, file);
  script(studio, window, std::string(kSave), [file, missing, then = std::move(then)](SelfTestRun& s, const WindowPtr& w) {
    auto preview = savedPreview(file);
    if (!preview) return s.smokeFail(std::string(missing));
    then(s, w, *preview);
  });
}

void codePreview(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& folder,
                 std::function<void()> done) {
  saveAndRead(studio, window, folder / "Code.ixa", kCodeMissing,
              [done](SelfTestRun& s, const WindowPtr& w, const SmokeImage& image) {
                const int width = image.width;
                const int height = image.height;
                // The points are scaled because the picture may have more pixels than the layer
                // has units. In a 640 by 400 picture (280, 170) becomes (560, 340) and must be
                // green, and (40, 40) becomes (80, 80) and must be blue.
                auto real = samplesMatch(s, image,
                                         {{width * 280 / 320, height * 170 / 200, {0, 255, 0}},
                                          {width * 40 / 320, height * 40 / 200, {0, 0, 255}}},
                                         3);
                // An empty result means that no comparison was made, and the group stops without
                // checking the label.
                if (!real || !s.check(*real, kPreviewLabel)) return;
                // The session is copied, changed and set again, so the rest of it is kept while
                // the window lets go of Code.ixa. This happens before `done`, so what runs next
                // does not start with that file bound.
                auto unbound = w->session();
                unbound.file.reset();
                w->setSession(std::move(unbound));
                done();
              });
}

void painterPreview(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& folder,
                    std::function<void()> done) {
  saveAndRead(studio, window, folder / "Painter.ixa", kPainterMissing,
              [done](SelfTestRun& s, const WindowPtr& w, const SmokeImage& image) {
                // The scale is a whole number: a picture 640 wide gives 2 and one 320 wide gives
                // 1. Sample points match the layout exactly when the width is a multiple of 320.
                const int scale = image.width / 320;
                int dark = 0;
                // The band holds 30 rows of 200 columns, 6000 samples in layer units, over the
                // paragraph placed at (100, 90). The box ends at 70 across, the canvas at 60 down
                // and the input starts at 150 down, so none of them adds dark samples.
                for (int row = 95; row <= 124; ++row) {
                  for (int column = 100; column <= 299; ++column) {
                    auto pixel = s.sample(image, column * scale, row * scale);
                    if (!pixel) return;
                    // The sum of the three channels separates ink from background: black gives 0
                    // and counts, while pure green gives 255 and does not. A blended edge such as
                    // (0, 100, 0) still counts as dark.
                    if ((*pixel)[0] + (*pixel)[1] + (*pixel)[2] <= 119) ++dark;
                  }
                }
                // In layer units these are the bare background, the blue box, the red strip of its
                // top border and the centre of the magenta canvas. The border point lies at 12
                // down, inside the strip from 10 to 16.
                auto painted = samplesMatch(s, image,
                                            {{300 * scale, 190 * scale, {0, 255, 0}},
                                             {40 * scale, 50 * scale, {0, 0, 255}},
                                             {40 * scale, 12 * scale, {255, 0, 0}},
                                             {260 * scale, 40 * scale, {255, 0, 255}}},
                                            3);
                if (!painted || !s.check(*painted, kPainterLabel)) return;
                std::string glyphs =
                    "the DOM painter draws real text glyphs (" + std::to_string(dark) + " dark samples)";
                // More than 200 of the 6000 samples must be dark, so a few stray pixels do not
                // pass for text.
                if (!s.check(dark > 200, glyphs)) return;
                unbindFile(*w);
                done();
              });
}

}  // namespace

void SelfTestRun::acceptCodeLayer(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                             std::function<void()> done) {
  hooks_.smokeSaveDirectory = folder;
  auto ran = [folder, done](SelfTestRun& s, const WindowPtr& w, std::optional<json::Value> reply) {
    const json::Object* report = reply && reply->is_object() ? &reply->get_object() : nullptr;
    const json::Value* before = report ? json::member(*report, "framesBefore") : nullptr;
    // `before` can be set only when `report` is, so passing this check is what allows `report` to
    // be dereferenced on the next line. A missing count fails just like a count other than 0.
    if (!s.check(before && json::integer(*before) == 0, kInertLabel)) return;
    if (!s.check(probedOpaque(*report), kOpaqueLabel)) return;
    // The preview is saved in a second script, after both checks, so a guest that ran too early or
    // was not isolated ends the group before a picture is stored.
    s.page(*w, std::string(kSavePreview),
           resumeWith<std::optional<json::Value>>(s, w, [folder, done](SelfTestRun& s2, const WindowPtr& w2, auto) {
             codePreview(s2, w2, folder, done);
           }));
  };
  loadDocument(*window, codeDocument("accept-code", "Code", "Widget", kCodeHtml, kCodeCss, kCodeJs),
               resume(*this, window, [ran](SelfTestRun& s, const WindowPtr& w) {
                 // The two fragments form one script body: the first opens the dialog and the
                 // second works in it and supplies the reply.
                 s.page(*w, std::string(kOpenEditor) + std::string(kRunProbe),
                        resumeWith<std::optional<json::Value>>(s, w, ran));
               }));
}

void SelfTestRun::acceptCodePainter(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                               std::function<void()> done) {
  // A user script takes effect in documents loaded after it was added, so this must come before
  // loadDocument for the guest frame to receive it.
  window->web().addUserScript(std::string(kTaintScript), true);
  loadDocument(*window,
               codeDocument("accept-painter", "Painter", "Painter", kPainterHtml, kPainterCss, kPainterJs),
               resume(*this, window, [folder, done](SelfTestRun& s, const WindowPtr& w) {
                 // Nothing needs checking between opening, running and saving here, so the three
                 // fragments go in one call; the return at the end of kSavePreview finishes it.
                 s.page(*w, std::string(kOpenEditor) + std::string(kRunThenSave) + std::string(kSavePreview),
                        resumeWith<std::optional<json::Value>>(s, w, [folder, done](SelfTestRun& s2, const WindowPtr& w2,
                                                                                    auto) {
                          painterPreview(s2, w2, folder, done);
                        }));
               }));
}

}  // namespace zorla
