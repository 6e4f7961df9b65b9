#pragma once
// How the integration steps chain their continuations: each link holds the
// integration window weakly and goes on only while it and the Studio are
// there.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla::integration {

using WindowPtr = std::shared_ptr<DocumentWindow>;
using Next = std::function<void()>;
using Then = std::function<void(Studio&, const WindowPtr&)>;

// A continuation that runs `then` with the window while it and the Studio
// are there; a window gone ends the run.
inline Next resume(Studio& studio, const WindowPtr& window, Then then) {
  return [weak = studio.weak_from_this(), held = std::weak_ptr<DocumentWindow>(window), then = std::move(then)] {
    auto self = weak.lock();
    if (!self) return;
    auto w = held.lock();
    if (!w) return self->smokeFail("Integration window closed");
    then(*self, w);
  };
}

// Polls the window's reported state until `holds`, then goes on.
inline void when(Studio& studio, const WindowPtr& window, std::string label,
                 std::function<bool(const DocumentWindow&)> holds, Then then) {
  studio.until(std::move(label), [held = std::weak_ptr<DocumentWindow>(window), holds = std::move(holds)] {
    auto w = held.lock();
    return w && holds(*w);
  }, resume(studio, window, std::move(then)));
}

// Runs a page script, then goes on.
inline void script(Studio& studio, const WindowPtr& window, std::string body, Then then) {
  studio.js(*window, std::move(body), [next = resume(studio, window, std::move(then))](std::optional<json::Value>) {
    next();
  });
}

// Runs a page script, then goes on with its result.
inline void evaluate(Studio& studio, const WindowPtr& window, std::string body,
                     std::function<void(Studio&, const WindowPtr&, std::optional<json::Value>)> then) {
  studio.js(*window, std::move(body),
            [weak = studio.weak_from_this(), held = std::weak_ptr<DocumentWindow>(window),
             then = std::move(then)](std::optional<json::Value> value) {
              auto self = weak.lock();
              if (!self) return;
              auto w = held.lock();
              if (!w) return self->smokeFail("Integration window closed");
              then(*self, w, std::move(value));
            });
}

// Waits in the page until the expression `condition` holds, then goes on.
inline void waitFor(Studio& studio, const WindowPtr& window, std::string_view condition, Then then) {
  studio.clipboardWait(*window, condition, resume(studio, window, std::move(then)));
}

}  // namespace zorla::integration
