#pragma once
// How the self-test runs chain their continuations: each link holds the run's
// window weakly and goes on only while it and the SelfTestRun are there; a window
// gone in the middle of a run ends it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla::smokeflow {

using WindowPtr = std::shared_ptr<DocumentWindow>;
using Next = std::function<void()>;
using Then = std::function<void(SelfTestRun&, const WindowPtr&)>;

// What a continuation says when its window went away, and whether a window
// that closed but is still held counts as gone.
struct WindowGone {
  std::string message = "Self-test window closed";
  bool closedCounts = false;
  // The message ends with the run's stage number.
  bool namesStage = false;
};

// The one continuation guard: a callable that runs `then(run, window, args...)`
// while the SelfTestRun and the window are there; a window gone ends the run
// with `gone`'s message, and a run gone does nothing.
template <typename Then>
auto guarded(std::weak_ptr<SelfTestRun> weak, std::weak_ptr<DocumentWindow> window, WindowGone gone, Then then) {
  return [weak = std::move(weak), window = std::move(window), gone = std::move(gone),
          then = std::move(then)](auto&&... args) {
    auto self = weak.lock();
    if (!self) return;
    auto w = window.lock();
    if (!w || (gone.closedCounts && w->isClosed())) {
      return self->smokeFail(gone.namesStage ? gone.message + std::to_string(self->hooks().smokeStage) : gone.message);
    }
    then(*self, w, std::forward<decltype(args)>(args)...);
  };
}

// The same for a continuation that needs only the run.
template <typename Then>
auto whileRunning(std::weak_ptr<SelfTestRun> weak, Then then) {
  return [weak = std::move(weak), then = std::move(then)](auto&&... args) {
    auto self = weak.lock();
    if (!self) return;
    then(*self, std::forward<decltype(args)>(args)...);
  };
}

// A continuation that runs `then` with the window while it and the SelfTestRun
// are there; a window gone ends the run.
inline Next resume(SelfTestRun& studio, const WindowPtr& window, Then then) {
  return guarded(studio.weak_from_this(), window, {}, std::move(then));
}

// The same for a continuation that receives values.
template <typename... Args>
std::function<void(Args...)> resumeWith(
    SelfTestRun& studio, const WindowPtr& window,
    std::type_identity_t<std::function<void(SelfTestRun&, const WindowPtr&, Args...)>> then) {
  return guarded(studio.weak_from_this(), window, {}, std::move(then));
}

// One step of a flat sequence: it does its part and hands `next` on to
// whatever it waits for (not calling it ends the sequence there).
using SequenceStep = std::function<void(SelfTestRun&, const WindowPtr&, Then next)>;

namespace detail {
inline void runSequence(SelfTestRun& studio, const WindowPtr& window, std::shared_ptr<const std::vector<SequenceStep>> steps,
                        std::size_t index, Then done) {
  if (index == steps->size()) return done(studio, window);
  const auto& step = (*steps)[index];
  step(studio, window, [steps, index, done = std::move(done)](SelfTestRun& s, const WindowPtr& w) {
    runSequence(s, w, steps, index + 1, done);
  });
}
}  // namespace detail

// Runs `steps` in order, each handed the next as its continuation, then `done`.
inline void sequence(SelfTestRun& studio, const WindowPtr& window, std::vector<SequenceStep> steps, Then done) {
  detail::runSequence(studio, window, std::make_shared<const std::vector<SequenceStep>>(std::move(steps)), 0, std::move(done));
}

// Polls the window's reported state until `holds`, then goes on.
inline void when(SelfTestRun& studio, const WindowPtr& window, std::string label,
                 std::function<bool(const DocumentWindow&)> holds, Then then) {
  studio.until(std::move(label), [held = std::weak_ptr<DocumentWindow>(window), holds = std::move(holds)] {
    auto w = held.lock();
    return w && holds(*w);
  }, resume(studio, window, std::move(then)));
}

// Runs a page script, then goes on.
inline void script(SelfTestRun& studio, const WindowPtr& window, std::string body, Then then) {
  studio.js(*window, std::move(body), [next = resume(studio, window, std::move(then))](std::optional<json::Value>) {
    next();
  });
}

// Runs a page script, then goes on with its result.
inline void evaluate(SelfTestRun& studio, const WindowPtr& window, std::string body,
                     std::function<void(SelfTestRun&, const WindowPtr&, std::optional<json::Value>)> then) {
  studio.js(*window, std::move(body), resumeWith<std::optional<json::Value>>(studio, window, std::move(then)));
}

// Waits in the page until the expression `condition` holds, then goes on.
inline void waitFor(SelfTestRun& studio, const WindowPtr& window, std::string_view condition, Then then) {
  studio.clipboardWait(*window, condition, resume(studio, window, std::move(then)));
}

// A step for `SelfTestRun::runSteps` that runs `body(studio, window, folder, next)`
// while the SelfTestRun and the window are there; a window gone ends the run.
template <typename Body>
SelfTestRun::SmokeStep windowStep(SelfTestRun& studio, const WindowPtr& window, std::filesystem::path folder, Body body) {
  return guarded(studio.weak_from_this(), window, {"Acceptance window closed", true},
                 [folder = std::move(folder), body = std::move(body)](SelfTestRun& self, const WindowPtr& w,
                                                                      std::function<void()> next) {
                   body(self, w, folder, std::move(next));
                 });
}

// Types `text` a character at a time, each as its own key down and up with
// the key code `codeOf` gives it, then runs `then` `seconds` later.
inline void typeKeys(SelfTestRun& studio, const WindowPtr& window, std::string_view text, std::uint16_t (*codeOf)(char),
                     double seconds, Then then) {
  for (char c : text) {
    if (!studio.key(*window, std::string_view(&c, 1), codeOf(c))) return;
  }
  studio.later(seconds, resume(studio, window, std::move(then)));
}

// Runs `then` after `seconds`, while the window is there.
inline void after(SelfTestRun& studio, const WindowPtr& window, double seconds, Then then) {
  studio.later(seconds, resume(studio, window, std::move(then)));
}

// Leaves the window bound to no file, for the groups after a saving one:
// the file goes first, then the fingerprint taken of it.
inline void unbindFile(DocumentWindow& window) {
  auto unbound = window.session();
  unbound.file.reset();
  window.setSession(unbound);
  unbound = window.session();
  unbound.fingerprint.reset();
  window.setSession(unbound);
}

}  // namespace zorla::smokeflow
