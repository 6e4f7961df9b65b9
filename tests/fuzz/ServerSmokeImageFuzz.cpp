// The self-tests decode the files the application exported; whatever bytes a
// broken export leaves must give an image or nothing, and a sample of any
// point must stay inside the pixel bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "main/selftest/SmokeImage.h"

using namespace zorla;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto image = decodeSmokeImage({data, size});
  if (!image) return 0;
  if (image->width < 1 || image->height < 1 || image->width > kSmokeImageMaxSide ||
      image->height > kSmokeImageMaxSide) {
    std::abort();
  }
  if (image->pixels.size() != image->bytesPerRow * static_cast<std::size_t>(image->height)) std::abort();
  if (image->bytesPerRow * 8 != static_cast<std::size_t>(image->width) * image->bitsPerPixel) std::abort();
  if (image->pixels.size() > kSmokeImageMaxBytes) std::abort();
  if (sampleSmokeImage(*image, image->width, 0) || sampleSmokeImage(*image, 0, -1)) std::abort();
  for (auto [x, y] : {std::pair{0, 0}, std::pair{image->width - 1, image->height - 1},
                      std::pair{image->width / 2, image->height / 2}}) {
    auto sampled = sampleSmokeImage(*image, x, y);
    if (sampled) {
      for (int v : *sampled) {
        if (v < 0 || v > 255) std::abort();
      }
    }
  }
  return 0;
}
