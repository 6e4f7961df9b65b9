/*
 * Runs work in order on a single thread, then posts the follow-ups to the main queue; mutex_
 * guards the task list and stopping_.
 */
#include "platform/ThreadBackgroundQueue.h"

namespace zorla {

ThreadBackgroundQueue::ThreadBackgroundQueue(MainQueue& main) : main_(main), thread_([this] { loop(); }) {}

ThreadBackgroundQueue::~ThreadBackgroundQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    tasks_.clear();
  }
  wake_.notify_all();
  // The task in hand still posts its follow-up, so the main queue must outlive this join.
  thread_.join();
}

void ThreadBackgroundQueue::run(Task work, Task then) {
  {
    std::lock_guard lock(mutex_);
    tasks_.emplace_back(std::move(work), std::move(then));
  }
  wake_.notify_one();
}

void ThreadBackgroundQueue::loop() {
  for (;;) {
    std::pair<Task, Task> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (stopping_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Runs without the lock, so work may itself call run.
    if (task.first) task.first();
    if (task.second) main_.post(std::move(task.second));
  }
}

}  // namespace zorla
