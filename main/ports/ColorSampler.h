#pragma once
// The desktop's screen colour sampler: the user picks a pixel anywhere on the
// screen, or cancels.
#include <functional>
#include <optional>

#include "main/ports/ScreenColor.h"
#include "projectmodel/Result.h"

namespace zorla {

class WindowPort;

// The picked colour, nullopt when the user cancelled, or why no sampler could
// run at all.
using SampleResult = Result<std::optional<ScreenColor>>;

class ColorSampler {
 public:
  virtual ~ColorSampler() = default;
  // Starts sampling on behalf of `window`. `done` runs exactly once, later,
  // on the main queue, never from inside the call.
  virtual void pick(WindowPort& window, std::function<void(SampleResult)> done) = 0;
};

}  // namespace zorla
