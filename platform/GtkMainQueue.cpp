/*
 * Runs posted tasks in order on the default GLib main context. post() adds to tasks_ and makes the
 * source ready; GLib then calls dispatch(), and runTurn() takes all waiting tasks and runs them. A
 * timer does not run its task itself but posts it when due. mutex_ guards tasks_, timers_ and
 * nextTimer_, and is not held while tasks run, so they may call back into the queue.
 */
#include "platform/GtkMainQueue.h"

#include <time.h>

#include <memory>
#include <utility>

namespace zorla {

struct GtkMainQueue::Source {
  // First, because GLib allocates the whole struct and hands it back as a GSource pointer.
  GSource base;
  GtkMainQueue* queue;
};

struct GtkMainQueue::TimerBox {
  GtkMainQueue* queue;
  TimerId id;
  Task task;
};

namespace {
GSourceFuncs& sourceFuncs() {
  // With no prepare or check function, the ready time alone decides when the source is dispatched.
  static GSourceFuncs funcs = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return funcs;
}
}  // namespace

GtkMainQueue::GtkMainQueue() {
  sourceFuncs().dispatch = &GtkMainQueue::dispatch;
  source_ = g_source_new(&sourceFuncs(), sizeof(Source));
  reinterpret_cast<Source*>(source_)->queue = this;
  g_source_set_priority(source_, G_PRIORITY_DEFAULT);
  g_source_set_name(source_, "zorla main queue");
  g_source_set_ready_time(source_, -1);
  g_source_attach(source_, nullptr);
}

GtkMainQueue::~GtkMainQueue() {
  std::map<TimerId, guint> timers;
  {
    std::lock_guard lock(mutex_);
    timers.swap(timers_);
  }
  // Outside the lock: removing a timeout deletes its TimerBox, and what the task captured may call
  // the queue as it is destroyed.
  for (auto& [id, tag] : timers) g_source_remove(tag);
  g_source_destroy(source_);
  g_source_unref(source_);
}

void GtkMainQueue::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  // Thread-safe, and wakes the main context when called from another thread.
  g_source_set_ready_time(source_, 0);
}

gboolean GtkMainQueue::dispatch(GSource* source, GSourceFunc, gpointer) noexcept {
  reinterpret_cast<Source*>(source)->queue->runTurn();
  return G_SOURCE_CONTINUE;
}

void GtkMainQueue::runTurn() {
  // Disarm first: a post that lands while this turn runs re-arms the source
  // and its task runs in the next turn, never inside this one.
  g_source_set_ready_time(source_, -1);
  std::deque<Task> turn;
  {
    std::lock_guard lock(mutex_);
    turn.swap(tasks_);
  }
  for (auto& task : turn) task();
}

TimerId GtkMainQueue::after(std::chrono::milliseconds delay, Task task) {
  // Held until the tag is stored: called from another thread, a timeout may fire on the main
  // thread at once, and fire() must find the entry to erase.
  std::lock_guard lock(mutex_);
  TimerId id = ++nextTimer_;
  auto box = std::make_unique<TimerBox>(TimerBox{this, id, std::move(task)});
  guint ms = delay.count() <= 0 ? 0 : static_cast<guint>(std::min<long long>(delay.count(), G_MAXUINT));
  guint tag = g_timeout_add_full(G_PRIORITY_DEFAULT, ms, &GtkMainQueue::fire, box.release(),
                                 [](gpointer data) { delete static_cast<TimerBox*>(data); });
  timers_.emplace(id, tag);
  return id;
}

gboolean GtkMainQueue::fire(gpointer data) noexcept {
  auto* box = static_cast<TimerBox*>(data);
  GtkMainQueue* queue = box->queue;
  {
    std::lock_guard lock(queue->mutex_);
    queue->timers_.erase(box->id);
  }
  // Timers take their turn in the queue like every other task.
  queue->post(std::move(box->task));
  return G_SOURCE_REMOVE;
}

// Works until the timeout fires; after that the id is gone from timers_, and the posted task runs.
void GtkMainQueue::cancel(TimerId id) {
  guint tag = 0;
  {
    std::lock_guard lock(mutex_);
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    tag = it->second;
    timers_.erase(it);
  }
  g_source_remove(tag);
}

std::chrono::nanoseconds GtkMainQueue::uptime() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

}  // namespace zorla
