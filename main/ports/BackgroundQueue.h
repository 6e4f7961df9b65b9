#pragma once
// One worker thread for work that must not hold up the main thread (encoding
// and writing files). Tasks run one at a time in the order they were given;
// each one's continuation then runs on the main queue. Work never touches
// windows or other main-thread state: it gets its input by value and hands
// its output to the continuation through what both captured.
#include "main/ports/MainQueue.h"

namespace zorla {

class BackgroundQueue {
 public:
  virtual ~BackgroundQueue() = default;
  // Runs `work` on the worker after everything given before it, then posts
  // `then` to the main queue.
  virtual void run(Task work, Task then) = 0;
};

}  // namespace zorla
