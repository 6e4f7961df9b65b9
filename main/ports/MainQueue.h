#pragma once
// The one FIFO queue of the main thread. post() may be called from any thread;
// each turn runs the tasks that were queued when it began, so a task that posts
// another never runs it re-entrantly. Timers fire on the same queue.
#include <chrono>
#include <cstdint>
#include <functional>

namespace zorla {

using Task = std::function<void()>;
using TimerId = std::uint64_t;

class MainQueue {
 public:
  virtual ~MainQueue() = default;
  virtual void post(Task task) = 0;
  // Runs task on the queue after delay; the id cancels it.
  virtual TimerId after(std::chrono::milliseconds delay, Task task) = 0;
  virtual void cancel(TimerId id) = 0;
  // Monotonic time since boot (system uptime): grants and crash windows use it.
  virtual std::chrono::nanoseconds uptime() const = 0;
};

}  // namespace zorla
