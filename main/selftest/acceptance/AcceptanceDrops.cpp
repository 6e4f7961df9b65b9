// The drop groups: files dragged from another program onto the run's window
// with a real drag. Images land under the pointer with one Undo, TIFF and
// HEIC as PNG layers, an SVG goes to the import review, two images come as
// one batch, a project among images is refused, and a project alone opens
// in its own window (dropped again, that window comes forward). A PDF page
// and a .sketch file are read by the page's workers, reviewed and opened.
#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main/selftest/SmokeFiles.h"
#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

using namespace smokeflow;
using Path = std::filesystem::path;

// Small and made of one plain shape, so that the import review has something to offer; the review
// is cancelled and the shape is not looked for afterwards.
constexpr std::string_view kSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='40'>"
    "<rect width='60' height='40' fill='#123456'/></svg>";
// Declares rows(), the text of each layer row at the moment of the call. It is put in front of a
// script body, so it must end in a semicolon, and a body must not declare `rows` again.
constexpr std::string_view kRows =
    "const "
    "rows=()=>[...document.querySelectorAll('."
    "layer-row')].map(e=>e.textContent);";
// Answers in the page's own coordinates, which are passed on unchanged as the drop point. Without
// a canvas the script throws instead of answering.
constexpr std::string_view kCanvasPoint =
    "const "
    "r=document.querySelector('#zorla-design-canvas').getBoundingClientRect();"
    "return [r.left+r.width/2,r.top+r.height/2];";
constexpr double kUnderPointer = 4;
// The PDF fixture's page, in points.
constexpr double kPdfWidth = 200;
constexpr double kPdfHeight = 120;

// Shared by all steps of acceptDrop. The paths are set by writeFixtures, with `heic` left empty
// when no such file could be made; `x` and `y` stay 0 until the canvas has been measured, which
// happens before the first step.
struct Fixtures {
  Path png;
  Path tiff;
  Path svg;
  Path project;
  std::optional<Path> heic;
  double x = 0;
  double y = 0;
};

using Step = std::function<void(SelfTestRun&, const WindowPtr&, const std::shared_ptr<Fixtures>&, std::function<void()>)>;

// Drops, then runs `body` (after the rows helper) and goes on when it returns.
void dropThen(SelfTestRun& studio, const WindowPtr& window, const Fixtures& f, std::vector<Path> files, std::string body,
              Then then) {
  // The script starts after the drop was accepted, not after the import has finished, which is why
  // the bodies begin by waiting for what they expect.
  studio.dropOnWindow(
      *window, std::move(files), f.x, f.y,
      resume(studio, window, [body = std::move(body), then = std::move(then)](SelfTestRun& s, const WindowPtr& w) {
        script(s, w, std::string(SelfTestRun::domHelpers) + std::string(kRows) + body, then);
      }));
}

// Does its own drop and script instead of using dropThen, because it needs the value the script
// returns: the centre of the new layer.
void dropPng(SelfTestRun& studio, const WindowPtr& window, const std::shared_ptr<Fixtures>& f, std::function<void()> next) {
  // A single undo has to remove the row and a single redo has to bring it back, which shows that
  // the drop is one entry in the history. The first node on the canvas is then measured; that it
  // is the dropped image depends on the project having started empty and on this step coming
  // first.
  std::string body =
      "await wait(()=>rows().some(t=>t.includes('Dropped.png')),'dropped PNG "
      "layer');"
      "await window.__studioCommand('undo');"
      "await wait(()=>!rows().some(t=>t.includes('Dropped.png')),'drop undo');"
      "await window.__studioCommand('redo');"
      "await wait(()=>rows().some(t=>t.includes('Dropped.png')),'drop redo');"
      "const e=document.querySelector('#zorla-design-canvas "
      "[data-node-id]');if(!e)return null;"
      "const r=e.getBoundingClientRect();return "
      "[r.left+r.width/2,r.top+r.height/2];";
  studio.dropOnWindow(*window, {f->png}, f->x, f->y,
                      resume(studio, window, [f, body, next = std::move(next)](SelfTestRun& s, const WindowPtr& w) {
                        evaluate(s, w, std::string(SelfTestRun::domHelpers) + std::string(kRows) + body,
                                 [f, next](SelfTestRun& s2, const WindowPtr&, std::optional<json::Value> centre) {
                                   // A null answer, or an array of another length, leaves both
                                   // coordinates empty and ends in the failure below.
                                   const auto* pair = centre && centre->is_array() ? &centre->get_array() : nullptr;
                                   auto cx = pair && pair->size() == 2 ? json::number((*pair)[0]) : std::nullopt;
                                   auto cy = pair && pair->size() == 2 ? json::number((*pair)[1]) : std::nullopt;
                                   if (!cx || !cy) return s2.smokeFail("dropped image on canvas");
                                   // With a drop at (400, 300), a layer centred at (403, 298)
                                   // passes and one at (404, 300) fails. An image placed by its
                                   // corner or at a default position would be off by more than
                                   // that.
                                   bool under =
                                       std::abs(*cx - f->x) < kUnderPointer && std::abs(*cy - f->y) < kUnderPointer;
                                   if (s2.check(under,
                                                "Finder PNG dropped through WebKit "
                                                "lands under the pointer with one "
                                                "Undo")) {
                                     next();
                                   }
                                 });
                      }));
}

// The file is Scan.tiff while the awaited row says Scan.png, so the changed ending is the sign
// that the conversion took place.
void dropTiff(SelfTestRun& studio, const WindowPtr& window, const std::shared_ptr<Fixtures>& f, std::function<void()> next) {
  dropThen(studio, window, *f, {f->tiff},
           "await wait(()=>rows().some(t=>t.includes('Scan.png')),'converted TIFF "
           "layer',10000);return true;",
           [next = std::move(next)](SelfTestRun& s, const WindowPtr&) {
             // The check records a pass with a fixed true: this line is reached when the script
             // returned, and a wait that runs out keeps it from being reached.
             if (s.check(true, "a TIFF dropped from Finder converts to an embedded PNG layer")) next();
           });
}

void dropHeic(SelfTestRun& studio, const WindowPtr& window, const std::shared_ptr<Fixtures>& f, std::function<void()> next) {
  // A machine without the encoder must not fail the group, so the step writes a note and goes on
  // to the next one.
  if (!f->heic) {
    studio.app().services().app.writeOutput("HEIC encoder unavailable: skipped\n");
    return next();
  }
  dropThen(studio, window, *f, {*f->heic},
           "await wait(()=>rows().some(t=>t.includes('Photo.png')),'converted HEIC "
           "layer',10000);return true;",
           [next = std::move(next)](SelfTestRun& s, const WindowPtr&) {
             if (s.check(true, "a HEIC dropped from Finder converts to an embedded PNG layer")) next();
           });
}

// Cancels the review once it is seen. That adds no layers, which keeps the row count of the batch
// step right, and takes the dialog away before the next drop.
void dropSvg(SelfTestRun& studio, const WindowPtr& window, const std::shared_ptr<Fixtures>& f, std::function<void()> next) {
  dropThen(studio, window, *f, {f->svg},
           "await wait(()=>document.querySelector('[role=dialog]')&&"
           "document.body.textContent.includes('Import editable layers'),'SVG "
           "review after drop');"
           "click('Cancel SVG import');return true;",
           [next = std::move(next)](SelfTestRun& s, const WindowPtr&) {
             if (s.check(true,
                         "an SVG dropped from Finder reaches the "
                         "validated import review"))
               next();
           });
}

// Expects four rows, not two: the PNG and TIFF steps each left one (the PNG came back with redo),
// and this batch adds one more of each, 1 + 1 + 2 = 4. The HEIC row is called Photo.png and is not
// counted, so a skipped HEIC step makes no difference. Running this step without the earlier two
// would let the wait run out.
void dropBatch(SelfTestRun& studio, const WindowPtr& window, const std::shared_ptr<Fixtures>& f,
               std::function<void()> next) {
  dropThen(studio, window, *f, {f->png, f->tiff},
           "await "
           "wait(()=>rows().filter(t=>t.includes('Dropped.png')||t.includes('Scan."
           "png')).length>=4,"
           "'batch of two images',10000);return true;",
           [next = std::move(next)](SelfTestRun& s, const WindowPtr&) {
             if (s.check(true, "two images dropped together import as one batch")) next();
           });
}

void dropMixed(SelfTestRun& studio, const WindowPtr& window, const std::shared_ptr<Fixtures>& f,
               std::function<void()> next) {
  // The refusal may appear in the status text or elsewhere in the page; either place is accepted.
  dropThen(studio, window, *f, {f->png, f->project},
           "await wait(()=>status().includes('one "
           "project')||document.body.textContent.includes('one project'),"
           "'mixed drop refusal');return true;",
           [next = std::move(next)](SelfTestRun& s, const WindowPtr&) {
             // Counted after the refusal has been shown. One document means the run's own window,
             // so the group must start with no other window open.
             if (s.check(s.app().documents().size() == 1,
                         "a project mixed with images is refused without "
                         "opening anything")) {
               next();
             }
           });
}

// Drops the same project twice. The first drop goes on from the hook that reports a ready window,
// the second from its own completion, and the step ends when the extra window is gone and the
// run's window is in front again.
void dropProject(SelfTestRun& studio, const WindowPtr& window, const std::shared_ptr<Fixtures>& f,
                 std::function<void()> next) {
  // The hook is stored in the run's own hooks, so it keeps no strong hold on the run or on the
  // window.
  std::weak_ptr<DocumentWindow> run = window;
  std::weak_ptr<SelfTestRun> weak = studio.weak_from_this();
  // Has to be in place before the drop, as the new window may become ready soon after it.
  studio.hooks().smokeReadyOverride = [weak, run, f, next](const std::shared_ptr<DocumentWindow>& opened) {
    auto self = weak.lock();
    if (!self) return;
    SelfTestRun& owner = *self;
    auto w = run.lock();
    if (!w || w->isClosed()) return owner.smokeFail("Acceptance window closed");
    const auto& file = opened->session().file;
    const auto& state = opened->state();
    // The window must be a different one, be tied to the dropped file and have loaded the
    // project's name. The file name and the project name are both tested, since a window could
    // have the right file and no content yet. `file` and `state` are tested before they are read.
    bool own =
        opened != w && file && file->filename() == "Dropped project.ixa" && state && state->name == "Dropped project";
    if (!owner.check(own,
                     "a .ixa dropped on the window opens in its own "
                     "saved-file window through the shell"))
      return;
    // Taken while the new window is open, so it includes it: 2 before the second drop has to be 2
    // after it. A third window would mean that the project was opened again.
    auto count = owner.app().documents().size();
    std::weak_ptr<DocumentWindow> other = opened;
    owner.dropOnWindow(
        *w, {f->project}, f->x, f->y, resume(owner, w, [other, count, next](SelfTestRun& s, const WindowPtr& w2) {
          auto again = other.lock();
          // The same window must still be open, no window may have been added, and it must now be
          // the one with the keyboard focus.
          bool focused = again && !again->isClosed() && s.app().documents().size() == count && s.app().isKey(*again);
          if (!s.check(focused, "dropping an already open project focuses its window")) return;
          // The extra window is closed before the run's window is brought forward, so that the
          // steps and groups that follow find their window in front.
          again->closeApproved();
          w2->window().present();
          s.app().services().app.activate();
          // The step ends when one document is left, not right after the close call, so a later
          // count does not meet a window that is still going away.
          s.until(
              "dropped project closed", [&s] { return s.app().documents().size() == 1; }, next);
        }));
  };
  // The completion is left empty on purpose: an accepted drop does not mean that the new window is
  // ready, and the hook above carries on from there.
  studio.dropOnWindow(*window, {f->project}, f->x, f->y, [] {});
}

// Writes the fixtures; none when one of the first four could not be.
std::optional<Fixtures> writeFixtures(SelfTestRun& studio, const Path& folder) {
  // The values fill the members in declared order: png, tiff, svg, project. `heic` and the
  // coordinates keep their defaults. The names matter, because the scripts look for layers called
  // after them.
  Fixtures f{folder / "Dropped.png", folder / "Scan.tiff", folder / "Vector.svg", folder / "Dropped project.ixa"};
  auto pngBytes = SelfTestRun::clipboardRasterFixture(false);
  auto tiffBytes = SelfTestRun::clipboardRasterFixture(false, "image/tiff");
  if (!pngBytes || !tiffBytes) {
    studio.smokeFail("drop fixture");
    return std::nullopt;
  }
  // Path and content are kept side by side so that one loop writes all four; the pointers refer to
  // `f`, which stays in place until the loop is over.
  const std::pair<const Path*, std::string> files[] = {
      {&f.png, *pngBytes},
      {&f.tiff, *tiffBytes},
      {&f.svg, std::string(kSvg)},
      {&f.project, SelfTestRun::acceptanceDocument("accept-dropped", "Dropped project")},
  };
  for (const auto& [path, bytes] : files) {
    // The first failed write ends the setup and has already been reported when the caller sees
    // none; files written before it stay in the folder.
    if (auto written = SmokeFiles::writeNew(*path, bytes); !written) {
      studio.smokeFail(written.error().localizedDescription());
      return std::nullopt;
    }
  }
  // Made apart from the four required files because its encoder may be missing. Neither a failed
  // encoding nor a failed write is reported as an error.
  auto heicBytes = SelfTestRun::clipboardRasterFixture(false, "image/heic");
  if (heicBytes && !heicBytes->empty() && SmokeFiles::writeNew(folder / "Photo.heic", *heicBytes)) {
    // Recorded after the write succeeded, so a set path means that the file exists.
    f.heic = folder / "Photo.heic";
  }
  return f;
}

// The centre of the design canvas in the page ("canvas point" when the page
// gives none).
void canvasPoint(SelfTestRun& studio, const WindowPtr& window, std::function<void(SelfTestRun&, const WindowPtr&, double, double)> then) {
  // The answer is checked in one go: anything but an array of two numbers fails the group, and
  // `then` is called with real coordinates or not at all.
  evaluate(studio, window, std::string(kCanvasPoint),
           [then = std::move(then)](SelfTestRun& s, const WindowPtr& w, std::optional<json::Value> point) {
             const auto* pair = point && point->is_array() ? &point->get_array() : nullptr;
             auto x = pair && pair->size() == 2 ? json::number((*pair)[0]) : std::nullopt;
             auto y = pair && pair->size() == 2 ? json::number((*pair)[1]) : std::nullopt;
             if (!x || !y) return s.smokeFail("canvas point");
             then(s, w, *x, *y);
           });
}

// Loads a fixture project, drops `file` on the canvas centre, runs `body`
// (after the prelude) and records `label` when it returns.
void dropDesignFile(SelfTestRun& studio, const WindowPtr& window, std::string project, Path file, std::string body,
                    std::string label, std::function<void()> done) {
  // The order is fixed: load, measure the canvas, drop, run the script. Measuring before the load
  // could give a point that no longer fits the page.
  studio.loadDocument(
      *window, std::move(project),
      resume(studio, window, [file = std::move(file), body = std::move(body), label = std::move(label),
                              done = std::move(done)](SelfTestRun& s, const WindowPtr& w) {
        canvasPoint(s, w, [file, body, label, done](SelfTestRun& s2, const WindowPtr& w2, double x, double y) {
          s2.dropOnWindow(*w2, {file}, x, y, resume(s2, w2, [body, label, done](SelfTestRun& s3, const WindowPtr& w3) {
                            // The prelude here is the helper script without rows(), so a body that
                            // needs layer rows has to query them itself, as the one for the
                            // .sketch file does.
                            script(s3, w3, std::string(SelfTestRun::domHelpers) + body,
                                   [label, done](SelfTestRun& s4, const WindowPtr&) {
                                     if (s4.check(true, label)) done();
                                   });
                          }));
        });
      }));
}

// Called by cairo once for each piece of output, so it appends and does not assign; `closure` is
// the string given when the surface was made. Being noexcept, it ends the program if memory runs
// out instead of letting an exception pass through cairo's C code.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) noexcept {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// One page of 200 x 120 pt filled edge to edge with opaque red, or none when
// cairo cannot write it.
std::optional<std::string> redPdfPage() {
  // Declared before the surface because cairo keeps its address and writes into it until the
  // surface is finished.
  std::string bytes;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendBytes, &bytes, kPdfWidth, kPdfHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, 1, 0, 0, 1);
  cairo_rectangle(cr, 0, 0, kPdfWidth, kPdfHeight);
  cairo_fill(cr);
  cairo_destroy(cr);
  // The end of the PDF is written here, so `bytes` is incomplete before this call.
  cairo_surface_finish(surface);
  // cairo keeps the first error in the surface, so one look at the end covers the drawing and the
  // writing. It has to come before the destroy, after which the surface may not be touched.
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!ok || bytes.empty()) return std::nullopt;
  return bytes;
}

// The .sketch fixture's two documents: one page holding one red rectangle.
std::string sketchDocument() {
  // The reference "pages/page-source" names the page file without its ending; acceptSketchDrop
  // writes it as pages/page-source.json, and the two have to agree.
  return Studio::json(json::Object{
      {"_class", "document"},
      {"pages", json::Array{json::Object{{"_class", "MSJSONFileReference"},
                                         {"_ref_class", "MSImmutablePage"},
                                         {"_ref", "pages/page-source"}}}}});
}

std::string sketchPage() {
  // Colour parts run from 0 to 1 here, so red 1 with green and blue 0 is full red, and alpha 1
  // makes it opaque.
  json::Object fill{{"_class", "fill"},
                    {"isEnabled", true},
                    {"fillType", 0},
                    {"color", json::Object{{"_class", "color"}, {"red", 1}, {"green", 0}, {"blue", 0}, {"alpha", 1}}}};
  json::Object style{
      {"_class", "style"},
      {"contextSettings", json::Object{{"_class", "graphicsContextSettings"}, {"blendMode", 0}, {"opacity", 1}}},
      {"fills", json::Array{std::move(fill)}},
      {"borders", json::Array{}}};
  // The name "Sketch red" is what the script waits for in the layer list once the project has been
  // opened.
  json::Object rectangle{{"_class", "rectangle"},
                         {"do_objectID", "Red"},
                         {"name", "Sketch red"},
                         {"rotation", 0},
                         {"isFlippedHorizontal", false},
                         {"isFlippedVertical", false},
                         {"isVisible", true},
                         {"isLocked", false},
                         {"booleanOperation", -1},
                         {"frame", json::Object{{"_class", "rect"}, {"x", 20}, {"y", 30}, {"width", 120}, {"height", 80}}},
                         {"style", std::move(style)}};
  // The page's own id repeats the last part of the reference in the document, "page-source".
  return Studio::json(json::Object{{"_class", "page"},
                                   {"do_objectID", "page-source"},
                                   {"name", "Sketch page"},
                                   {"layers", json::Array{std::move(rectangle)}}});
}

// Runs the steps in order, then `done`.
void chain(SelfTestRun& studio, const WindowPtr& window, const std::shared_ptr<Fixtures>& f,
           std::shared_ptr<std::vector<Step>> steps, std::size_t at, std::function<void()> done) {
  // Also covers an empty list, which calls `done` at once. With seven steps, `at` runs from 0 to 6
  // and the call with 7 finishes. Each step gets a continuation that starts the following one, so
  // a step that does not call it stops the chain there.
  if (at == steps->size()) return done();
  (*steps)[at](studio, window, f, resume(studio, window, [f, steps, at, done](SelfTestRun& s, const WindowPtr& w) {
                 chain(s, w, f, steps, at + 1, done);
               }));
}

}  // namespace

void SelfTestRun::dropOnWindow(DocumentWindow& window, std::vector<std::filesystem::path> files, double x, double y,
                          std::function<void()> done) {
  // Without an input service no drag can be made, which is reported in the same words as a refused
  // drop.
  if (!app().services().input) return smokeFail("WebKit refused the drop");
  // The drop ends later, so the callback holds the run weakly and drops the result if the run has
  // gone.
  std::weak_ptr<SelfTestRun> weak = weak_from_this();
  app().services().input->dropFiles(window.web(), std::move(files), x, y, [weak, done = std::move(done)](Result<void> r) {
    auto self = weak.lock();
    if (!self) return;
    // The router, not the web view, takes file drops here; a refusal is
    // still the drop's.
    if (!r) {
      // A refusal gets one fixed message whatever its details; other errors keep their own text.
      return self->smokeFail(r.error().domain == kDropRefused ? std::string("WebKit refused the drop")
                                                              : r.error().localizedDescription());
    }
    done();
  });
}

// Prepares the files, loads an empty project, measures its canvas once and then drops at that same
// point in every step.
void SelfTestRun::acceptDrop(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                        std::function<void()> done) {
  auto written = writeFixtures(*this, folder);
  // writeFixtures has already reported the failure, so nothing is added here.
  if (!written) return;
  auto f = std::make_shared<Fixtures>(std::move(*written));
  // All nodes are removed so that the first dropped image is the first node on the canvas and the
  // rows counted later come from drops.
  auto drops = acceptanceDocument("accept-drop", "Drops", {}, {}, [](json::Array& nodes) { nodes.clear(); });
  loadDocument(*window, std::move(drops),
               resume(*this, window, [f, done = std::move(done)](SelfTestRun& s, const WindowPtr& w) {
                 canvasPoint(s, w, [f, done](SelfTestRun& s2, const WindowPtr& w2, double x, double y) {
                   // The steps read the point from the shared fixtures, so it has to be stored
                   // before the chain starts.
                   f->x = x;
                   f->y = y;
                   // The order matters: the PNG needs the empty canvas, the batch counts the rows
                   // left by the PNG and TIFF steps, and the mixed drop expects a single open
                   // document, so the step that opens a second window comes last.
                   auto steps = std::make_shared<std::vector<Step>>(
                       std::vector<Step>{Step(dropPng), Step(dropTiff), Step(dropHeic), Step(dropSvg), Step(dropBatch),
                                         Step(dropMixed), Step(dropProject)});
                   chain(s2, w2, f, steps, 0, done);
                 });
               }));
}

// Builds the PDF, writes it into `folder` and leaves the drop, the review and the final check to
// dropDesignFile and the script below.
void SelfTestRun::acceptPdfDrop(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                           std::function<void()> done) {
  auto pdf = redPdfPage();
  if (!pdf) return smokeFail("PDF fixture");
  const Path file = folder / "Pages.pdf";
  if (auto written = SmokeFiles::writeNew(file, *pdf); !written) {
    return smokeFail(written.error().localizedDescription());
  }
  // The fixture's own card is red too: only red inside a layer that
  // opening the PDF added counts.
  std::string body =
      "const shown=()=>new Set([...document.querySelectorAll('#zorla-design-canvas [data-node-id]')]"
      ".map(e=>e.getAttribute('data-node-id')));"
      "await wait(()=>{const b=find('Open PDF pages as project');return b&&!b.disabled;},"
      "'PDF review from the real parser worker',15000);"
      "const before=shown();click('Open PDF pages as project');"
      "await wait(()=>[...document.querySelectorAll('#zorla-design-canvas [data-node-id] *')].some(e=>"
      "!before.has(e.closest('[data-node-id]').getAttribute('data-node-id'))&&"
      "getComputedStyle(e).fill==='rgb(255, 0, 0)'),'PDF page shape',10000);"
      "return document.title;";
  // The script notes the node ids on the canvas after the review is ready and before it clicks the
  // button. If the old card is "a" and opening adds "b", a red shape inside "b" ends the wait
  // while the red of "a" does not.
  dropDesignFile(*this, window, acceptanceDocument("accept-pdf", "Before PDF"), file, std::move(body),
                 "a PDF dropped from Finder runs its parser worker in WKWebView and opens its page image after review",
                 std::move(done));
}

// Writes the two JSON files, packs them with the zip tool and goes on from the tool's end to the
// same drop path as the PDF.
void SelfTestRun::acceptSketchDrop(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                              std::function<void()> done) {
  // Serves as the tool's working directory, so the archive holds document.json and pages/ at its
  // top level and not under a folder name.
  const Path source = folder / "sketch-source";
  const Path archive = folder / "Drawing.sketch";
  std::error_code ec;
  // Makes the source folder and its "pages" folder in one call; both must exist before the files
  // are written.
  std::filesystem::create_directories(source / "pages", ec);
  if (ec) return smokeFail(Error::posix(ec.value()).localizedDescription());
  for (const auto& [file, text] : {std::pair{source / "document.json", sketchDocument()},
                                   std::pair{source / "pages" / "page-source.json", sketchPage()}}) {
    if (auto written = SmokeFiles::writeNew(file, text); !written) {
      return smokeFail(written.error().localizedDescription());
    }
  }
  // Tested before the call below, which goes through this pointer.
  if (!app().services().processes) return smokeFail("Child processes cannot be started in this build.");
  // Waits for a button that is present and enabled, because the review can show it before the
  // worker has finished. The layer's name in the list is then the proof that the rectangle was
  // read.
  std::string body =
      "await wait(()=>{const b=find('Open editable project');return b&&!b.disabled;},"
      "'Sketch review from the real worker',15000);"
      "click('Open editable project');"
      "await wait(()=>[...document.querySelectorAll('.layer-row')].some(e=>e.textContent.includes('Sketch red')),"
      "'Sketch layer',8000);return true;";
  // The tool's exit status is not looked at: a broken archive shows as the
  // page's review never becoming ready.
  auto started = app().services().processes->run(
      {"/usr/bin/zip", "-qr", archive.string(), "document.json", "pages"}, source, "",
      resumeWith<ProcessResult>(*this, window, [archive, body = std::move(body), done = std::move(done)](
                                                   SelfTestRun& s, const WindowPtr& w, ProcessResult) {
        // Started from the tool's completion, because a drop made earlier could pick up an archive
        // that is still being written.
        dropDesignFile(s, w, acceptanceDocument("accept-sketch", "Before Sketch"), archive, body,
                       "a .sketch dropped from Finder runs its module worker in WKWebView and opens editable layers "
                       "after review",
                       done);
      }));
  // Tells just whether the tool could be started; what follows a start is handled in the callback.
  if (!started) return smokeFail(started.error().localizedDescription());
}

}  // namespace zorla
