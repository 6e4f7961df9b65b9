#pragma once
// The application's one-second timer that drives every window's look at its
// saved file and its live-context publishing. Owned by the application; main
// thread only.
#include <memory>
#include <vector>

namespace zorla {

class MainQueue;
class SelfTestHooks;
class WindowLive;

// What the timer needs from the application that owns it.
class LiveTimerHost {
 public:
  virtual ~LiveTimerHost() = default;
  virtual MainQueue& queue() = 0;
  virtual SelfTestHooks& selfTest() = 0;
  // Every open window's live service; each pointer keeps its window alive.
  virtual std::vector<std::shared_ptr<WindowLive>> liveWindows() = 0;
};

class LiveTimer {
 public:
  explicit LiveTimer(LiveTimerHost& host) : host_(host) {}
  LiveTimer(const LiveTimer&) = delete;
  LiveTimer& operator=(const LiveTimer&) = delete;

  // Starts the once-a-second look at every window's saved file and live
  // context; self-test runs have none but the integration run.
  void start();

 private:
  void schedule();

  LiveTimerHost& host_;
  // Expires with the timer, so a tick queued by it never outlives it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorla
