// The self-test harness core: the dispatcher every ready window of a
// self-test run passes through, the check recorder, the one failure path,
// the report line, termination after a report, and page scripts.
#include <chrono>
#include <utility>

#include "main/selftest/SmokeRun.h"
#include "main/selftest/SmokeText.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

void SelfTestRun::runSmoke(const std::shared_ptr<DocumentWindow>& window) {
  if (hooks_.smokeReadyOverride) {
    // Cleared before the call, so the hook may install the next one.
    auto hook = std::exchange(hooks_.smokeReadyOverride, nullptr);
    hook(window);
    return;
  }
  switch (smokeRunFor(app().arguments())) {
    case SmokeRun::acceptance: return runAcceptanceSmoke(window);
    case SmokeRun::figImport: return runFigImportSmoke(window);
    case SmokeRun::integration: return runIntegrationSmoke(window);
    case SmokeRun::clipboard: return runClipboardSmoke(window);
    case SmokeRun::lifecycle: return runLifecycleSmoke(window);
    case SmokeRun::rendererRestart: return runRendererRestartSmoke(window);
    case SmokeRun::none: return;
    case SmokeRun::standard: break;
  }
  if (hooks_.smokeStage != 0) return;
  hooks_.smokeStage = 1;
  std::weak_ptr<DocumentWindow> weakWindow = window;
  std::weak_ptr<SelfTestRun> weak = weak_from_this();
  verifyNavigationMenu(window, [weak, weakWindow] {
    auto self = weak.lock();
    auto w = weakWindow.lock();
    if (!self) return;
    if (!w) return self->smokeFail("standard renderer smoke report");
    self->standardReport(w);
  });
}

bool SelfTestRun::check(bool ok, std::string_view label) {
  if (!ok) {
    smokeFail(label);
    return false;
  }
  hooks_.smokeChecks.emplace_back(label);
  return true;
}

void SelfTestRun::smokeFail(std::string_view message) {
  // Nothing is cleaned up: what the run left behind is evidence.
  app().services().app.writeError(SmokeText::failureLine(message));
  app().services().app.exit(1);
}

void SelfTestRun::smokeTerminate() {
  std::weak_ptr<SelfTestRun> weak = weak_from_this();
  // A zero-delay timer: everything this turn has queued runs first.
  app().services().queue.after(std::chrono::milliseconds(0), [weak] {
    auto self = weak.lock();
    if (!self) return;
    // The quit decision lets a self-test run end at once.
    self->app().terminate();
  });
}

void SelfTestRun::smokeReport(const zorla::json::Object& report) {
  app().services().app.writeOutput(Studio::json(report) + "\n");
}

void SelfTestRun::smokeJS(DocumentWindow& window, std::string script, std::function<void(zorla::json::Value)> then) {
  std::weak_ptr<SelfTestRun> weak = weak_from_this();
  auto quoted = SmokeText::graphemePrefix(script, SmokeText::kSmokeJSQuote);
  window.web().callAsync(script, {}, [weak, quoted = std::move(quoted), then = std::move(then)](PageResult result) {
    auto self = weak.lock();
    if (!self) return;
    if (!result) return self->smokeFail(SmokeText::scriptFailure(result.error(), quoted, SmokeText::kSmokeJSQuote));
    then(result->value_or(zorla::json::Value(nullptr)));
  });
}

void SelfTestRun::js(DocumentWindow& window, std::string script,
               std::function<void(std::optional<zorla::json::Value>)> then) {
  std::weak_ptr<SelfTestRun> weak = weak_from_this();
  auto quoted = SmokeText::graphemePrefix(script, SmokeText::kJsQuote);
  window.web().callAsync(script, {}, [weak, quoted = std::move(quoted), then = std::move(then)](PageResult result) {
    auto self = weak.lock();
    if (!self) return;
    if (!result) return self->smokeFail(SmokeText::scriptFailure(result.error(), quoted, SmokeText::kJsQuote));
    // The runs test for "no value" once: null and undefined are both absent.
    auto value = std::move(result.value());
    if (value && value->is_null()) value.reset();
    then(std::move(value));
  });
}

}  // namespace zorla
