#pragma once
// Our FIFO main queue on the GLib main loop: a GLib source of its own drains
// the queue in turns, so the order is ours and not the idle priorities'.
#include <glib.h>

#include <deque>
#include <map>
#include <mutex>

#include "main/ports/MainQueue.h"

namespace zorla {

class GtkMainQueue final : public MainQueue {
 public:
  // Attaches to the default main context, which the main thread runs.
  GtkMainQueue();
  ~GtkMainQueue() override;
  GtkMainQueue(const GtkMainQueue&) = delete;
  GtkMainQueue& operator=(const GtkMainQueue&) = delete;

  void post(Task task) override;
  TimerId after(std::chrono::milliseconds delay, Task task) override;
  void cancel(TimerId id) override;
  std::chrono::nanoseconds uptime() const override;

 private:
  struct Source;
  struct TimerBox;
  static gboolean dispatch(GSource* source, GSourceFunc, gpointer) noexcept;
  static gboolean fire(gpointer data) noexcept;
  void runTurn();

  GSource* source_ = nullptr;
  std::mutex mutex_;
  std::deque<Task> tasks_;
  std::map<TimerId, guint> timers_;
  TimerId nextTimer_ = 0;
};

}  // namespace zorla
