// The application's one-second timer that drives every window's look at its
// saved file and its live-context publishing.
#include "main/live/LiveTimer.h"

#include <chrono>
#include <memory>
#include <vector>

#include "main/live/WindowLive.h"
#include "main/ports/MainQueue.h"
#include "main/ports/SelfTestHooks.h"

namespace zorla {

namespace {

constexpr std::chrono::milliseconds kLiveInterval{1000};

}  // namespace

void LiveTimer::schedule() {
  host_.queue().after(kLiveInterval, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    // A copy: a tick may open or close windows.
    std::vector<std::shared_ptr<WindowLive>> windows = host_.liveWindows();
    for (const auto& window : windows) window->liveTick();
    schedule();
  });
}

void LiveTimer::start() {
  // Self-test runs leave the saved files and the sidecars alone, except the
  // integration run, which checks them.
  if (host_.selfTest().leavesSavedFilesAlone()) return;
  schedule();
}

}  // namespace zorla
