#pragma once
// A main queue driven by the test: runUntilIdle() runs posted tasks turn by
// turn; advance() moves the fake clock and fires due timers in order.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "main/ports/MainQueue.h"

namespace zorla {

class FakeMainQueue final : public MainQueue {
 public:
  void post(Task task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    posted_.notify_all();
  }

  TimerId after(std::chrono::milliseconds delay, Task task) override {
    std::lock_guard lock(mutex_);
    TimerId id = ++nextId_;
    timers_.emplace(id, Timer{now_ + delay, std::move(task)});
    return id;
  }

  void cancel(TimerId id) override {
    std::lock_guard lock(mutex_);
    timers_.erase(id);
  }

  std::chrono::nanoseconds uptime() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }

  // Runs turns until nothing is queued; returns the number of tasks run.
  int runUntilIdle() {
    int ran = 0;
    for (;;) {
      std::deque<Task> turn;
      {
        std::lock_guard lock(mutex_);
        turn.swap(tasks_);
      }
      if (turn.empty()) return ran;
      for (auto& t : turn) {
        t();
        ++ran;
      }
    }
  }

  // Waits (really) until some thread posts, up to the timeout; for code that
  // completes from its own thread.
  bool waitForPost(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return posted_.wait_for(lock, timeout, [&] { return !tasks_.empty(); });
  }

  // Moves the clock forward, firing due timers in time order, and running the
  // queue after each.
  void advance(std::chrono::nanoseconds by) {
    std::chrono::nanoseconds target;
    {
      std::lock_guard lock(mutex_);
      target = now_ + by;
    }
    for (;;) {
      Task due;
      {
        std::lock_guard lock(mutex_);
        auto next = std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
          return a.second.when < b.second.when || (a.second.when == b.second.when && a.first < b.first);
        });
        if (next == timers_.end() || next->second.when > target) {
          now_ = target;
          break;
        }
        now_ = next->second.when;
        due = std::move(next->second.task);
        timers_.erase(next);
      }
      due();
      runUntilIdle();
    }
    runUntilIdle();
  }

  std::size_t pendingTimers() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
  }

 private:
  struct Timer {
    std::chrono::nanoseconds when;
    Task task;
  };
  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<Task> tasks_;
  std::map<TimerId, Timer> timers_;
  TimerId nextId_ = 0;
  std::chrono::nanoseconds now_{0};
};

}  // namespace zorla
