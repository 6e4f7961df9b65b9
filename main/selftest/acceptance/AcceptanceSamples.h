#pragma once
// Pixels of a decoded picture held against the colours expected there.
#include <optional>
#include <utility>
#include <vector>

#include "main/selftest/SmokeImage.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"

namespace zorla {

// A point of a picture (column, row from the top) and its expected red,
// green and blue.
struct ExpectedPixel {
  int x = 0;
  int y = 0;
  std::vector<int> colour;
};

// Whether each sample, in order, is within `tolerance` of its colour;
// stops at the first that is not. None once a sample ended the run.
inline std::optional<bool> samplesMatch(SelfTestRun& studio, const SmokeImage& image,
                                        const std::vector<ExpectedPixel>& expected, int tolerance) {
  for (const auto& want : expected) {
    auto pixel = studio.sample(image, want.x, want.y);
    if (!pixel) return std::nullopt;
    if (!SelfTestRun::close({(*pixel)[0], (*pixel)[1], (*pixel)[2]}, want.colour, tolerance)) return false;
  }
  return true;
}

}  // namespace zorla
