#pragma once
// A screen colour sampler that stays open until the test picks, cancels or
// fails it; answers arrive on the main queue as the real ones do.
#include <functional>
#include <utility>
#include <vector>

#include "main/ports/ColorSampler.h"
#include "main/ports/MainQueue.h"

namespace zorla {

class FakeColorSampler final : public ColorSampler {
 public:
  explicit FakeColorSampler(MainQueue& queue) : queue_(queue) {}

  void pick(WindowPort& window, std::function<void(SampleResult)> done) override {
    opened.push_back(&window);
    pending_.push_back(std::move(done));
  }

  // Ends the oldest open sampler with `result`.
  bool answer(SampleResult result) {
    if (pending_.empty()) return false;
    auto done = std::move(pending_.front());
    pending_.erase(pending_.begin());
    queue_.post([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    return true;
  }
  std::size_t open() const { return pending_.size(); }

  // Every window a sampler was shown for, in order.
  std::vector<const WindowPort*> opened;

 private:
  MainQueue& queue_;
  std::vector<std::function<void(SampleResult)>> pending_;
};

}  // namespace zorla
