#pragma once
// An accent colour the test sets and announces as the desktop would.
#include <functional>
#include <optional>
#include <utility>

#include "main/ports/AccentSource.h"

namespace zorla {

class FakeAccentSource final : public AccentSource {
 public:
  std::optional<ScreenColor> current() override { return accent; }
  void observe(std::function<void()> changed) override {
    ++observers;
    changed_ = std::move(changed);
  }
  // Sets the accent and tells the observer, as a desktop change does.
  void change(std::optional<ScreenColor> next) {
    accent = next;
    if (changed_) changed_();
  }

  std::optional<ScreenColor> accent;
  int observers = 0;

 private:
  std::function<void()> changed_;
};

}  // namespace zorla
