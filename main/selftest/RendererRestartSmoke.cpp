// The renderer-restart run: the process that renders the first window's page
// is killed, and the window has to come back by itself, ready, with the same
// document, drawn by a fresh page. The recovery is the window's own; this run
// only plants a marker in the old page, kills the process and looks.
#include <csignal>
#include <memory>
#include <string>
#include <utility>

#include "main/selftest/SmokeRun.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

constexpr auto kSettle = std::chrono::milliseconds(1500);
constexpr const char* kPlantMarker = "window.__beforeRendererExit=true;return true;";
// Waits up to 100 times 50 ms for the canvas, then answers whether the page
// is a fresh one (no marker) that drew it.
constexpr const char* kFreshPage =
    "for(let i=0;i<100&&!document.querySelector('[data-canvas]');i++)await new Promise(r=>setTimeout(r,50));"
    "return window.__beforeRendererExit===undefined&&!!document.querySelector('[data-canvas]');";

constexpr const char* kSameWindow = "same window after renderer exit";
constexpr const char* kSameDocument = "same document after renderer exit";
constexpr const char* kFreshRenderer = "fresh renderer drew the editor";

}  // namespace

void SelfTestRun::runRendererRestartSmoke(const std::shared_ptr<DocumentWindow>& window) {
  if (hooks_.smokeStage != 0) return;
  hooks_.smokeStage = 1;
  if (!window->state()) return smokeFail("renderer restart baseline");
  std::string documentId = window->state()->id;
  auto pid = window->web().webProcessIdentifier();
  if (!pid || *pid <= 0) return smokeFail("renderer process identity");

  std::weak_ptr<SelfTestRun> weak = weak_from_this();
  std::weak_ptr<DocumentWindow> weakWindow = window;
  smokeJS(*window, kPlantMarker, [weak, weakWindow, documentId, pid = *pid](json::Value) {
    auto self = weak.lock();
    if (!self) return;
    // Default-mode timer: the kill waits while a menu or modal panel runs.
    self->app().queue().after(kSettle, [weak, weakWindow, documentId, pid] {
      auto studio = weak.lock();
      if (!studio) return;
      auto w = weakWindow.lock();
      if (!w) return studio->smokeFail("renderer process signal");
      // The hook goes in before the signal, so the reloaded page's ready
      // message cannot reach the dispatcher first.
      studio->hooks().smokeReadyOverride = [weak, weakWindow, documentId](const std::shared_ptr<DocumentWindow>& r) {
        auto s = weak.lock();
        if (!s) return;
        auto old = weakWindow.lock();
        if (!s->check(old && r == old, kSameWindow)) return;
        if (!s->check(r->state() && r->state()->id == documentId, kSameDocument)) return;
        s->smokeJS(*r, kFreshPage, [weak](json::Value fresh) {
          auto run = weak.lock();
          if (!run || !run->check(fresh == json::Value(true), kFreshRenderer)) return;
          // This run's report has no count.
          run->smokeReport(smokeRunReport(SmokeRun::rendererRestart, run->hooks().smokeChecks, false));
          run->smokeTerminate();
        });
      };
      // The process is checked to be this window's renderer right before the signal.
      if (!w->web().signalWebProcess(pid, SIGKILL)) studio->smokeFail("renderer process signal");
    });
  });
}

}  // namespace zorla
