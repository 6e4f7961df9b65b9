#pragma once
// A picture of a web view's content as the window shows it: Cairo's ARGB32
// layout (premultiplied alpha, one native-endian 32-bit word per pixel), rows
// packed without padding, top row first.
#include <cstdint>
#include <vector>

namespace zorla {

struct WebImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

}  // namespace zorla
