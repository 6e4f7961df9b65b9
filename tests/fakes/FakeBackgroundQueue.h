#pragma once
// A worker the test drives: work waits until runNext() or runAll(), then its
// continuation is posted to the main queue, as the real worker does.
#include <deque>
#include <utility>

#include "main/ports/BackgroundQueue.h"

namespace zorla {

class FakeBackgroundQueue final : public BackgroundQueue {
 public:
  explicit FakeBackgroundQueue(MainQueue& main) : main_(main) {}

  void run(Task work, Task then) override { tasks_.emplace_back(std::move(work), std::move(then)); }

  // Runs the oldest waiting task; false when none waits.
  bool runNext() {
    if (tasks_.empty()) return false;
    auto [work, then] = std::move(tasks_.front());
    tasks_.pop_front();
    if (work) work();
    if (then) main_.post(std::move(then));
    return true;
  }
  int runAll() {
    int ran = 0;
    while (runNext()) ++ran;
    return ran;
  }
  std::size_t waiting() const { return tasks_.size(); }

 private:
  MainQueue& main_;
  std::deque<std::pair<Task, Task>> tasks_;
};

}  // namespace zorla
