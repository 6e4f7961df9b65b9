#pragma once
// The background queue on one std::thread. The destructor lets the task in
// hand finish, drops the ones still waiting and joins.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "main/ports/BackgroundQueue.h"

namespace zorla {

class ThreadBackgroundQueue final : public BackgroundQueue {
 public:
  explicit ThreadBackgroundQueue(MainQueue& main);
  ~ThreadBackgroundQueue() override;
  ThreadBackgroundQueue(const ThreadBackgroundQueue&) = delete;
  ThreadBackgroundQueue& operator=(const ThreadBackgroundQueue&) = delete;

  void run(Task work, Task then) override;

 private:
  void loop();

  MainQueue& main_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<Task, Task>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zorla
