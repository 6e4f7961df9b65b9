// What the self-tests make of a decoder's report, apart from the decoder:
// libpng and libjpeg are not built for coverage, so here the size checks and
// the pixel sampling get reports of any shape, also ones the libraries would
// never give. An accepted layout must add up and stay in bounds, and a
// sample, even of pixel bytes shorter than the layout, must read only them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "main/selftest/SmokeImage.h"

using namespace zorla;

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

struct Reader {
  const std::uint8_t* data;
  std::size_t size;

  template <typename T>
  T take() {
    T value{};
    std::size_t n = std::min(sizeof value, size);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  // Sides mostly near the bounds, sometimes anything at all.
  const auto wide = in.take<std::uint8_t>();
  auto width = std::uint64_t{in.take<std::uint16_t>()} + (wide & 1 ? in.take<std::uint64_t>() : 0);
  auto height = std::uint64_t{in.take<std::uint16_t>()} + (wide & 2 ? in.take<std::uint64_t>() : 0);
  const int bitDepth = in.take<std::int8_t>();
  const int channels = in.take<std::int8_t>();
  const auto rowBytes = wide & 4 ? in.take<std::uint64_t>() : width * std::uint64_t(bitDepth * channels) / 8 + (wide >> 4);

  auto layout = smokeImageLayout(width, height, bitDepth, channels, rowBytes);
  if (!layout) return 0;
  SmokeImage image = std::move(*layout);
  require(image.width >= 1 && image.height >= 1 && image.width <= kSmokeImageMaxSide &&
          image.height <= kSmokeImageMaxSide);
  require(std::uint64_t(image.width) == width && std::uint64_t(image.height) == height);
  require((image.bitDepth == 8 || image.bitDepth == 16) && image.channels >= 1 && image.channels <= 4);
  require(image.bitsPerPixel == image.bitDepth * image.channels);
  require(image.bytesPerRow == rowBytes && image.bytesPerRow * 8 == std::size_t(image.width) * image.bitsPerPixel);
  require(static_cast<unsigned __int128>(image.bytesPerRow) * image.height <= kSmokeImageMaxBytes);
  require(image.pixels.empty());

  const auto x = in.take<std::int32_t>();
  const auto y = in.take<std::int32_t>();
  // The rows a decoder filled before it stopped: what input is left.
  const std::size_t whole = image.bytesPerRow * static_cast<std::size_t>(image.height);
  image.pixels.assign(in.data, in.data + std::min(in.size, whole));
  for (auto [px, py] : {std::pair{x, y}, std::pair{0, 0}, std::pair{image.width - 1, image.height - 1},
                        std::pair{image.width, 0}, std::pair{0, -1}}) {
    auto sampled = sampleSmokeImage(image, px, py);
    if (!sampled) continue;
    require(image.bitDepth == 8 && px >= 0 && py >= 0 && px < image.width && py < image.height);
    const std::size_t at = std::size_t(py) * image.bytesPerRow + std::size_t(px) * image.channels;
    require(at + 3 <= image.pixels.size());
    for (int i = 0; i < 3; ++i) require((*sampled)[i] == image.pixels[at + i]);
  }
  return 0;
}
