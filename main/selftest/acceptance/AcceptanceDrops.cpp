// The drop group: files dragged from another program onto the run's window
// with a real drag. Images land under the pointer with one Undo, TIFF and
// HEIC as PNG layers, an SVG goes to the import review, two images come as
// one batch, a project among images is refused, and a project alone opens
// in its own window (dropped again, that window comes forward).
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
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

using namespace smokeflow;
using Path = std::filesystem::path;

constexpr std::string_view kSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='40'>"
    "<rect width='60' height='40' fill='#123456'/></svg>";
constexpr std::string_view kRows =
    "const "
    "rows=()=>[...document.querySelectorAll('."
    "layer-row')].map(e=>e.textContent);";
constexpr std::string_view kCanvasPoint =
    "const "
    "r=document.querySelector('#zorla-design-canvas').getBoundingClientRect();"
    "return [r.left+r.width/2,r.top+r.height/2];";
constexpr double kUnderPointer = 4;

struct Fixtures {
  Path png;
  Path tiff;
  Path svg;
  Path project;
  std::optional<Path> heic;
  double x = 0;
  double y = 0;
};

using Step = std::function<void(Studio&, const WindowPtr&, const std::shared_ptr<Fixtures>&, std::function<void()>)>;

// Drops, then runs `body` (after the rows helper) and goes on when it returns.
void dropThen(Studio& studio, const WindowPtr& window, const Fixtures& f, std::vector<Path> files, std::string body,
              Then then) {
  studio.dropOnWindow(
      *window, std::move(files), f.x, f.y,
      resume(studio, window, [body = std::move(body), then = std::move(then)](Studio& s, const WindowPtr& w) {
        script(s, w, std::string(Studio::domHelpers) + std::string(kRows) + body, then);
      }));
}

void dropPng(Studio& studio, const WindowPtr& window, const std::shared_ptr<Fixtures>& f, std::function<void()> next) {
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
                      resume(studio, window, [f, body, next = std::move(next)](Studio& s, const WindowPtr& w) {
                        evaluate(s, w, std::string(Studio::domHelpers) + std::string(kRows) + body,
                                 [f, next](Studio& s2, const WindowPtr&, std::optional<json::Value> centre) {
                                   const auto* pair = centre && centre->is_array() ? &centre->get_array() : nullptr;
                                   auto cx = pair && pair->size() == 2 ? json::number((*pair)[0]) : std::nullopt;
                                   auto cy = pair && pair->size() == 2 ? json::number((*pair)[1]) : std::nullopt;
                                   if (!cx || !cy) return s2.smokeFail("dropped image on canvas");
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

void dropTiff(Studio& studio, const WindowPtr& window, const std::shared_ptr<Fixtures>& f, std::function<void()> next) {
  dropThen(studio, window, *f, {f->tiff},
           "await wait(()=>rows().some(t=>t.includes('Scan.png')),'converted TIFF "
           "layer',10000);return true;",
           [next = std::move(next)](Studio& s, const WindowPtr&) {
             if (s.check(true, "a TIFF dropped from Finder converts to an embedded PNG layer")) next();
           });
}

void dropHeic(Studio& studio, const WindowPtr& window, const std::shared_ptr<Fixtures>& f, std::function<void()> next) {
  if (!f->heic) {
    studio.services().app.writeOutput("HEIC encoder unavailable: skipped\n");
    return next();
  }
  dropThen(studio, window, *f, {*f->heic},
           "await wait(()=>rows().some(t=>t.includes('Photo.png')),'converted HEIC "
           "layer',10000);return true;",
           [next = std::move(next)](Studio& s, const WindowPtr&) {
             if (s.check(true, "a HEIC dropped from Finder converts to an embedded PNG layer")) next();
           });
}

void dropSvg(Studio& studio, const WindowPtr& window, const std::shared_ptr<Fixtures>& f, std::function<void()> next) {
  dropThen(studio, window, *f, {f->svg},
           "await wait(()=>document.querySelector('[role=dialog]')&&"
           "document.body.textContent.includes('Import editable layers'),'SVG "
           "review after drop');"
           "click('Cancel SVG import');return true;",
           [next = std::move(next)](Studio& s, const WindowPtr&) {
             if (s.check(true,
                         "an SVG dropped from Finder reaches the "
                         "validated import review"))
               next();
           });
}

void dropBatch(Studio& studio, const WindowPtr& window, const std::shared_ptr<Fixtures>& f,
               std::function<void()> next) {
  dropThen(studio, window, *f, {f->png, f->tiff},
           "await "
           "wait(()=>rows().filter(t=>t.includes('Dropped.png')||t.includes('Scan."
           "png')).length>=4,"
           "'batch of two images',10000);return true;",
           [next = std::move(next)](Studio& s, const WindowPtr&) {
             if (s.check(true, "two images dropped together import as one batch")) next();
           });
}

void dropMixed(Studio& studio, const WindowPtr& window, const std::shared_ptr<Fixtures>& f,
               std::function<void()> next) {
  dropThen(studio, window, *f, {f->png, f->project},
           "await wait(()=>status().includes('one "
           "project')||document.body.textContent.includes('one project'),"
           "'mixed drop refusal');return true;",
           [next = std::move(next)](Studio& s, const WindowPtr&) {
             if (s.check(s.documents().size() == 1,
                         "a project mixed with images is refused without "
                         "opening anything")) {
               next();
             }
           });
}

void dropProject(Studio& studio, const WindowPtr& window, const std::shared_ptr<Fixtures>& f,
                 std::function<void()> next) {
  std::weak_ptr<DocumentWindow> run = window;
  std::weak_ptr<Studio> weak = studio.weak_from_this();
  studio.hooks().smokeReadyOverride = [weak, run, f, next](const std::shared_ptr<DocumentWindow>& opened) {
    auto self = weak.lock();
    if (!self) return;
    Studio& studio = *self;
    auto w = run.lock();
    if (!w || w->isClosed()) return studio.smokeFail("Acceptance window closed");
    const auto& file = opened->session().file;
    const auto& state = opened->state();
    bool own =
        opened != w && file && file->filename() == "Dropped project.ixa" && state && state->name == "Dropped project";
    if (!studio.check(own,
                      "a .ixa dropped on the window opens in its own "
                      "saved-file window through the shell"))
      return;
    auto count = studio.documents().size();
    std::weak_ptr<DocumentWindow> other = opened;
    studio.dropOnWindow(
        *w, {f->project}, f->x, f->y, resume(studio, w, [other, count, next](Studio& s, const WindowPtr& w2) {
          auto again = other.lock();
          bool focused = again && !again->isClosed() && s.documents().size() == count && s.isKey(*again);
          if (!s.check(focused, "dropping an already open project focuses its window")) return;
          again->closeApproved();
          w2->window().present();
          s.services().app.activate();
          s.until(
              "dropped project closed", [&s] { return s.documents().size() == 1; }, next);
        }));
  };
  studio.dropOnWindow(*window, {f->project}, f->x, f->y, [] {});
}

// Writes the fixtures; none when one of the first four could not be.
std::optional<Fixtures> writeFixtures(Studio& studio, const Path& folder) {
  Fixtures f{folder / "Dropped.png", folder / "Scan.tiff", folder / "Vector.svg", folder / "Dropped project.ixa"};
  auto pngBytes = Studio::clipboardRasterFixture(false);
  auto tiffBytes = Studio::clipboardRasterFixture(false, "image/tiff");
  if (!pngBytes || !tiffBytes) {
    studio.smokeFail("drop fixture");
    return std::nullopt;
  }
  const std::pair<const Path*, std::string> files[] = {
      {&f.png, *pngBytes},
      {&f.tiff, *tiffBytes},
      {&f.svg, std::string(kSvg)},
      {&f.project, Studio::acceptanceDocument("accept-dropped", "Dropped project")},
  };
  for (const auto& [path, bytes] : files) {
    if (auto written = SmokeFiles::writeNew(*path, bytes); !written) {
      studio.smokeFail(written.error().localizedDescription());
      return std::nullopt;
    }
  }
  auto heicBytes = Studio::clipboardRasterFixture(false, "image/heic");
  if (heicBytes && !heicBytes->empty() && SmokeFiles::writeNew(folder / "Photo.heic", *heicBytes)) {
    f.heic = folder / "Photo.heic";
  }
  return f;
}

// Runs the steps in order, then `done`.
void chain(Studio& studio, const WindowPtr& window, const std::shared_ptr<Fixtures>& f,
           std::shared_ptr<std::vector<Step>> steps, std::size_t at, std::function<void()> done) {
  if (at == steps->size()) return done();
  (*steps)[at](studio, window, f, resume(studio, window, [f, steps, at, done](Studio& s, const WindowPtr& w) {
                 chain(s, w, f, steps, at + 1, done);
               }));
}

}  // namespace

void Studio::dropOnWindow(DocumentWindow& window, std::vector<std::filesystem::path> files, double x, double y,
                          std::function<void()> done) {
  if (!services_.input) return smokeFail("WebKit refused the drop");
  std::weak_ptr<Studio> weak = weak_from_this();
  services_.input->dropFiles(window.web(), std::move(files), x, y, [weak, done = std::move(done)](Result<void> r) {
    auto self = weak.lock();
    if (!self) return;
    // The router, not the web view, takes file drops here; a refusal is
    // still the drop's.
    if (!r) {
      return self->smokeFail(r.error().domain == kDropRefused ? std::string("WebKit refused the drop")
                                                              : r.error().localizedDescription());
    }
    done();
  });
}

void Studio::acceptDrop(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                        std::function<void()> done) {
  auto written = writeFixtures(*this, folder);
  if (!written) return;
  auto f = std::make_shared<Fixtures>(std::move(*written));
  auto drops = acceptanceDocument("accept-drop", "Drops", {}, {}, [](json::Array& nodes) { nodes.clear(); });
  loadDocument(*window, std::move(drops),
               resume(*this, window, [f, done = std::move(done)](Studio& s, const WindowPtr& w) {
                 evaluate(s, w, std::string(kCanvasPoint),
                          [f, done](Studio& s2, const WindowPtr& w2, std::optional<json::Value> point) {
                            const auto* pair = point && point->is_array() ? &point->get_array() : nullptr;
                            auto x = pair && pair->size() == 2 ? json::number((*pair)[0]) : std::nullopt;
                            auto y = pair && pair->size() == 2 ? json::number((*pair)[1]) : std::nullopt;
                            if (!x || !y) return s2.smokeFail("canvas point");
                            f->x = *x;
                            f->y = *y;
                            auto steps = std::make_shared<std::vector<Step>>(
                                std::vector<Step>{Step(dropPng), Step(dropTiff), Step(dropHeic), Step(dropSvg),
                                                  Step(dropBatch), Step(dropMixed), Step(dropProject)});
                            chain(s2, w2, f, steps, 0, done);
                          });
               }));
}

}  // namespace zorla
