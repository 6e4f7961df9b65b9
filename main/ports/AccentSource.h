#pragma once
// The desktop's accent colour and word of its changes.
#include <functional>
#include <optional>

#include "main/ports/ScreenColor.h"

namespace zorla {

class AccentSource {
 public:
  virtual ~AccentSource() = default;
  // The accent colour now; nullopt when the desktop gives none.
  virtual std::optional<ScreenColor> current() = 0;
  // `changed` runs on the main queue after every change that may have moved
  // the accent colour, for the life of the source.
  virtual void observe(std::function<void()> changed) = 0;
};

}  // namespace zorla
