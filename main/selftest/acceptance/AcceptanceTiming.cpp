// The timing groups: the page measures its own frames while real Control-wheel
// events zoom a page of 324 layers, while slow wheel steps glide its camera
// (with or without large screenshots on it), and while a big project named
// by ZORLA_BENCH_DOC opens and is panned at once.
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "main/menus/MenuModel.h"
#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SelfTestRun.h"
#include "main/selftest/scripts/timingGlide.js.h"
#include "main/selftest/scripts/timingOpenLagPan.js.h"
#include "main/selftest/scripts/timingShots.js.h"
#include "main/selftest/scripts/timingZoomStart.js.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/BoundedFile.h"
#include "projectmodel/Utf8.h"

namespace zorla {

namespace {

using namespace smokeflow;

// With kRows this gives the page its size: 6 frames, each with 53 rows, make 6 * 54 = 324 layers,
// the "about 330" of the labels.
constexpr int kFrames = 6;
constexpr int kRows = 53;
// Notches in the whole gesture, counting the one acceptWheelZoom sends itself before turn takes
// over.
constexpr int kZoomEvents = 60;
constexpr double kZoomPace = 0.016;
// Seconds between the last notch and the reading of the results; the check that the canvas has
// dropped its transform depends on the gesture having ended by then.
constexpr double kZoomSettle = 0.4;
// A fresh web view that composites holds its first frames while its
// compositor compiles its shaders (a quarter of a second idle, several times
// that on a busy machine), whatever the page does: the measuring starts once
// the view paints frames at its pace, six in a row under 25 ms with nothing
// changing, or after four seconds whatever it does.
constexpr std::string_view kSettle =
    "await new Promise(z=>{const end=performance.now()+4000;let last=performance.now(),calm=0;"
    "const tick=()=>{const now=performance.now();calm=now-last<25?calm+1:0;last=now;"
    "if(calm>=6||now>end)z();else requestAnimationFrame(tick);};requestAnimationFrame(tick);});return true;";

// Far above any generated benchmark project; a bigger file is not read.
constexpr std::size_t kBenchLimit = 256u * 1024 * 1024;

constexpr std::string_view kZoomStart = selftestScripts::timingZoomStart;

// Stops the sampling and then reads what the start script left in window.__gaps and
// window.__wheel. The gaps are sorted in a copy, and the percentiles are taken by index: of 100
// gaps the median is entry 50 and p95 entry 95. The css value is the canvas's inline transform,
// empty when none is set.
constexpr std::string_view kZoomEnd =
    "window.__gapsOn=false;const g=[...window.__gaps].sort((a,b)=>a-b);"
    "const c=document.querySelector('#zorla-design-canvas');const w=window.__wheel;"
    "return {frames:g.length,median:g[Math.floor(g.length/2)],p95:g[Math.floor(g.length*0.95)],max:g[g.length-1],"
    "events:w.length,first:w[0],last:w[w.length-1],css:c.style.transform};";

constexpr std::string_view kShots = selftestScripts::timingShots;

constexpr std::string_view kGlide = selftestScripts::timingGlide;

// Goes in front of the loading code, so that the samples cover the opening itself. A page that is
// blocked cannot run tick, so a freeze shows up as one long gap between two samples. The sampling
// goes on until the on flag is cleared.
constexpr std::string_view kOpenLagStart =
    "window.__openLag={gaps:[],last:performance.now(),on:true};"
    "const tick=()=>{const o=window.__openLag;const now=performance.now();o.gaps.push(now-o.last);o.last=now;"
    "if(o.on)requestAnimationFrame(tick);};requestAnimationFrame(tick);";

constexpr std::string_view kOpenLagPan = selftestScripts::timingOpenLagPan;

// A reply's value as a label shows it: integers as digits, fractions with
// their decimals, "none" when the reply or the key is missing.
std::string printed(const std::optional<json::Value>& reply, std::string_view key) {
  const auto* object = reply && reply->is_object() ? &reply->get_object() : nullptr;
  const auto* value = object ? json::member(*object, key) : nullptr;
  if (!value) return "none";
  if (value->is_string()) return std::string(value->get_string());
  // Whole numbers are tried before fractions, so a count takes the integer path and prints as
  // plain digits.
  if (auto whole = json::integer(*value)) return std::to_string(*whole);
  if (auto number = json::number(*value)) {
    char text[32];
    // to_chars writes the shortest text that reads back as the same number and adds no terminating
    // zero, so the string is built from the end pointer. Such a text takes at most 24 characters
    // for a double, which fits the 32 here.
    auto end = std::to_chars(text, text + sizeof text, *number).ptr;
    return std::string(text, end);
  }
  // What is left, such as booleans, arrays and null, is shown as its JSON text.
  return Studio::json(*value);
}

// Returns a pointer into the reply, valid only as long as the reply lives, or null when the reply
// is no object or lacks the key. Callers test for null, so a missing value fails their check.
const json::Value* field(const std::optional<json::Value>& reply, std::string_view key) {
  return reply && reply->is_object() ? json::member(reply->get_object(), key) : nullptr;
}

// One line on standard output: the prefix and the reply's keys and values.
void writeLine(SelfTestRun& studio, std::string_view prefix, const std::optional<json::Value>& reply) {
  // A reply that is no object leaves the prefix alone on the line.
  std::string form = reply && reply->is_object() ? Studio::json(*reply) : std::string();
  studio.app().services().app.writeOutput(std::string(prefix) + form + "\n");
}

// The limit itself is already too much, and a missing or non-numeric value counts as a failure, so
// a script that measured nothing cannot pass.
bool below(const json::Value* value, double limit) {
  auto number = value ? json::number(*value) : std::nullopt;
  return number && *number < limit;
}

// Loads the page of 324 layers and waits for the view's frames to settle.
void loadZoomPage(SelfTestRun& studio, const WindowPtr& window, std::string id, std::string name,
                  std::function<void(SelfTestRun&, const WindowPtr&)> then) {
  // The common document supplies only the two template nodes; zoomPage replaces its whole node
  // list.
  auto project = studio.acceptanceDocument(std::move(id), std::move(name), {}, {},
                                           [](json::Array& nodes) { SelfTestRun::zoomPage(nodes); });
  studio.loadDocument(*window, std::move(project), resume(studio, window, [then = std::move(then)](SelfTestRun& s, const WindowPtr& w) {
    // The reply of the settling script is ignored: it also returns after its four seconds when the
    // frames never calmed down, and the measuring starts in either case.
    s.page(*w, std::string(kSettle), resumeWith<std::optional<json::Value>>(s, w, [then](SelfTestRun& s2, const WindowPtr& w2, std::optional<json::Value>) {
      then(s2, w2);
    }));
  }));
}

// Judges the gesture in three steps: the events arrived, the transform is gone, the frames were
// quick. Frame times would mean little if the wheel had not reached the canvas, so the count comes
// first.
void zoomEnd(SelfTestRun& studio, const WindowPtr& window, std::function<void()> done) {
  evaluate(studio, window, std::string(kZoomEnd),
           [done = std::move(done)](SelfTestRun& s, const WindowPtr&, std::optional<json::Value> reply) {
             const auto* events = field(reply, "events");
             auto count = events ? json::integer(*events) : std::nullopt;
             // At least 30 of the 60 notches sent must arrive, which leaves room for events that
             // are merged or dropped on the way.
             if (!s.check(count && *count > 29, "real Command-scroll events reach the canvas")) return;
             const auto* css = field(reply, "css");
             if (!s.check(css && css->is_string() && css->get_string().empty(),
                          "the canvas drops its gesture transform once zoom settles")) {
               return;
             }
             if (!s.check(below(field(reply, "p95"), 50),
                          "a real wheel gesture over about 330 layers keeps frames under 50 ms (p95 " +
                              printed(reply, "p95") + ")")) {
               return;
             }
             done();
           });
}

// Sends the remaining notches 16 ms apart: up for the first half, down after.
void turn(SelfTestRun& studio, const WindowPtr& window, double x, double y, int remaining, std::function<void()> done) {
  // Called with 60, the first pass has k = 59. Notches go up while k is 31 or more, which is 29 of
  // them, and down from 30 to 1, which is 30. With the single upward notch sent before the first
  // call that makes 30 each way, so the gesture turns back as far as it went.
  const int k = remaining - 1;
  // No notch is sent for k = 0; this is the end of the gesture, and the results are read after the
  // settling time.
  if (k <= 0) {
    return after(studio, window, kZoomSettle, [done = std::move(done)](SelfTestRun& s, const WindowPtr& w) {
      zoomEnd(s, w, done);
    });
  }
  // When the event cannot be sent the chain stops here, without calling done.
  if (!studio.scroll(*window, x, y, k >= kZoomEvents / 2 + 1 ? 1 : -1, MenuModifier::kCommand)) return;
  // Each notch schedules the next instead of looping, so that the page can handle an event and
  // paint before another one comes.
  after(studio, window, kZoomPace, [x, y, k, done = std::move(done)](SelfTestRun& s, const WindowPtr& w) {
    turn(s, w, x, y, k, done);
  });
}

}  // namespace

// Builds the large page out of copies of two nodes found by id, accept-frame and accept-rect, so
// that each new layer has the full set of fields and only the ones below change. Entries that are
// not objects are passed over. A template that is not found stays an empty object, and its copies
// then carry only the fields set here.
void SelfTestRun::zoomPage(json::Array& nodes) {
  json::Object frame;
  json::Object row;
  for (const auto& node : nodes) {
    if (!node.is_object()) continue;
    auto id = json::stringMember(node.get_object(), "id");
    if (id == "accept-frame") frame = node.get_object();
    if (id == "accept-rect") row = node.get_object();
  }
  json::Array page;
  for (int f = 0; f < kFrames; ++f) {
    const std::string frameId = "zf" + std::to_string(f);
    json::Object one = frame;
    one["id"] = frameId;
    one["name"] = "Frame " + std::to_string(f);
    // Frames stand side by side 460 apart and are 402 wide, which leaves 58 between them; the last
    // one starts at 2300.
    one["x"] = f * 460;
    one["y"] = 0;
    one["width"] = 402;
    one["height"] = 874;
    one["fill"] = "#ffffff";
    // The frame goes in before its rows, so a parent always precedes its children in the list.
    page.emplace_back(std::move(one));
    for (int r = 0; r < kRows; ++r) {
      json::Object line = row;
      // The frame's id is part of the row's, which keeps ids unique over the page: row 10 of the
      // third frame is "zf2r10".
      line["id"] = frameId + "r" + std::to_string(r);
      line["parentId"] = frameId;
      // The frame's own offset is added although the row has a parent: the first row of the second
      // frame gets 476, not 16. With a width of 370 the row keeps 16 free on both sides of the 402
      // wide frame.
      line["x"] = f * 460 + 16;
      // Rows are 12 high at steps of 16, so the last one starts at 832 and ends at 844, inside the
      // frame's 874.
      line["y"] = r * 16;
      line["width"] = 370;
      line["height"] = 12;
      line["fill"] = r % 2 == 0 ? "#ddddee" : "#eeeedd";
      page.emplace_back(std::move(line));
    }
  }
  // Replaced only now, after both templates have been copied out of the old list.
  nodes = std::move(page);
}

// Loads the page, lets the start script choose the point to scroll at, sends the first notch here
// and leaves the other 59 to turn, which ends in zoomEnd.
void SelfTestRun::acceptWheelZoom(const std::shared_ptr<DocumentWindow>& window, std::function<void()> done) {
  loadZoomPage(*this, window, "accept-zoom", "Zoom", [done = std::move(done)](SelfTestRun& s, const WindowPtr& w) {
    s.page(*w, std::string(kZoomStart),
           resumeWith<std::optional<json::Value>>(
               s, w, [done](SelfTestRun& s2, const WindowPtr& w2, std::optional<json::Value> reply) {
                 const auto* list = reply && reply->is_array() ? &reply->get_array() : nullptr;
                 // The reply has to be an array starting with two numbers, x and y. A shorter list
                 // or another type leaves the point empty and fails the group before any event is
                 // sent.
                 auto x = list && list->size() >= 2 ? json::number((*list)[0]) : std::nullopt;
                 auto y = list && list->size() >= 2 ? json::number((*list)[1]) : std::nullopt;
                 if (!x || !y) return s2.smokeFail("zoom point");
                 // The window is brought forward again just before the gesture, since loading and
                 // settling may have taken seconds.
                 w2->window().present();
                 s2.app().services().app.activate();
                 if (!s2.scroll(*w2, *x, *y, 1, MenuModifier::kCommand)) return;
                 after(s2, w2, kZoomPace, [x = *x, y = *y, done](SelfTestRun& s3, const WindowPtr& w3) {
                   turn(s3, w3, x, y, kZoomEvents, done);
                 });
               }));
  });
}

void SelfTestRun::acceptWheelGlide(const std::shared_ptr<DocumentWindow>& window, bool images,
                              std::function<void()> done) {
  loadZoomPage(*this, window, "accept-glide", "Glide",
               [images, done = std::move(done)](SelfTestRun& s, const WindowPtr& w) {
                 // The screenshots script goes in front of the glide script in the same body, so
                 // the images are set up before the glide begins.
                 std::string body = images ? std::string(kShots) : std::string();
                 body += kGlide;
                 s.page(*w, std::move(body),
                        resumeWith<std::optional<json::Value>>(
                            s, w, [images, done](SelfTestRun& s2, const WindowPtr&, std::optional<json::Value> reply) {
                              // The figures are written before the checks, so they are on the
                              // output even when one of the checks fails.
                              writeLine(s2, "glide ", reply);
                              const auto* distinct = field(reply, "distinct");
                              auto count = distinct ? json::integer(*distinct) : std::nullopt;
                              // At least 16 different positions are needed; a camera that jumped
                              // once per wheel step would show far fewer positions than one that
                              // glides.
                              if (!s2.check(count && *count > 15,
                                            "slow wheel steps glide through many camera positions (" +
                                                printed(reply, "distinct") + ")")) {
                                return;
                              }
                              if (!s2.check(below(field(reply, "biggest"), 1.08),
                                            "no single frame of a wheel step jumps (" + printed(reply, "biggest") +
                                                ")")) {
                                return;
                              }
                              const auto* copies = field(reply, "copies");
                              // The rule against scaled copies holds only for the page without
                              // images. With images on it the count is not checked, though it
                              // still appears in the line written above. A reply without the count
                              // fails.
                              if (!images &&
                                  !s2.check(copies && json::numberEquals(*copies, 0),
                                            "about 330 layers redraw every frame instead of swapping to a scaled "
                                            "copy (p95 " +
                                                printed(reply, "p95") + " ms)")) {
                                return;
                              }
                              const auto* layer = field(reply, "layer");
                              if (!s2.check(layer && layer->is_string() && layer->get_string() == "transform",
                                            "the canvas keeps one compositor layer between gestures")) {
                                return;
                              }
                              done();
                            }));
               });
}

// Runs only when a benchmark file is named. Without the variable, or with a file that cannot be
// read, is over the limit or is not valid UTF-8, the group ends at once and records no check.
void SelfTestRun::acceptOpenLag(const std::shared_ptr<DocumentWindow>& window, std::function<void()> done) {
  const char* path = std::getenv("ZORLA_BENCH_DOC");
  if (!path) return done();
  auto text = BoundedFile::read(path, {kBenchLimit, Error::own("not a file", 1), Error::own("too big", 2)});
  // The text is embedded in a script as a JSON string, which needs valid UTF-8.
  if (!text || !utf8::isValid(*text)) return done();
  std::string body(kOpenLagStart);
  // Written out as JSON, the file's text becomes a quoted and escaped literal that JavaScript
  // reads as one string, so quotes and line breaks in it cannot end the script early. The load is
  // awaited, so the panning code that follows starts on an opened document, and a refusal throws
  // instead of timing an empty page.
  body += "if(!(await window.__studioDocument(" + Studio::json(json::Value(*text)) + ")))throw new Error('Fixture refused');";
  body += kOpenLagPan;
  page(*window, std::move(body),
       resumeWith<std::optional<json::Value>>(
           *this, window, [done = std::move(done)](SelfTestRun& s, const WindowPtr&, std::optional<json::Value> reply) {
             writeLine(s, "open-lag ", reply);
             const auto* biggest = field(reply, "biggest");
             auto gap = biggest ? json::integer(*biggest) : std::nullopt;
             // A gap of 999 ms still passes and 1000 does not. The value has to be an integer; a
             // missing one fails and is shown as "none".
             if (!s.check(gap && *gap < 1000, "no freeze of a second or more while opening a big file (" +
                                                   printed(reply, "biggest") + " ms)")) {
               return;
             }
             const auto* pan = field(reply, "panP95");
             auto p95 = pan ? json::integer(*pan) : std::nullopt;
             // Judged apart from the opening: a document can open without a long freeze and still
             // answer the first pan slowly. The p95 has to stay under 200 ms.
             if (!s.check(p95 && *p95 < 200, "panning straight after opening stays responsive (p95 " +
                                                  printed(reply, "panP95") + " ms)")) {
               return;
             }
             done();
           }));
}

}  // namespace zorla
