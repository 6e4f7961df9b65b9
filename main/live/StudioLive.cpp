// The application's one-second timer that drives every window's look at its
// saved file and its live-context publishing.
#include <chrono>
#include <memory>
#include <vector>

#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

constexpr std::chrono::milliseconds kLiveInterval{1000};

void scheduleLiveTick(const std::weak_ptr<Studio>& weak, MainQueue& queue) {
  queue.after(kLiveInterval, [weak, &queue] {
    auto studio = weak.lock();
    if (!studio) return;
    // A copy: a tick may open or close windows.
    std::vector<std::shared_ptr<DocumentWindow>> windows = studio->documents();
    for (const auto& window : windows) window->liveTick();
    scheduleLiveTick(weak, queue);
  });
}

}  // namespace

void Studio::startLiveTimer() {
  // Self-test runs leave the saved files and the sidecars alone, except the
  // integration run, which checks them.
  if (selfTest().leavesSavedFilesAlone()) return;
  scheduleLiveTick(weak_from_this(), services_.queue);
}

}  // namespace zorla
