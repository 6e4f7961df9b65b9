#pragma once
// Images the self-tests read back from exported files: the bytes as the file
// stores them, so a pixel check sees what the exporter wrote. Nothing is
// colour converted or premultiplied (the product's ImageDecoder does both).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "projectmodel/Result.h"

namespace zorla {

struct SmokeImage {
  int width = 0;
  int height = 0;
  // Bits per component: 8 or 16.
  int bitDepth = 0;
  // 1 gray, 2 gray and alpha, 3 RGB, 4 RGBA (or CMYK for a CMYK JPEG).
  int channels = 0;
  std::size_t bytesPerRow = 0;
  int bitsPerPixel = 0;
  // Rows top to bottom; 16-bit components big-endian, as PNG stores them.
  std::vector<std::uint8_t> pixels;
  // The embedded ICC profile (PNG iCCP, JPEG APP2); empty when none.
  std::vector<std::uint8_t> iccProfile;
};

// Larger files are refused rather than read.
inline constexpr int kSmokeImageMaxSide = 16384;
inline constexpr std::size_t kSmokeImageMaxBytes = std::size_t{256} << 20;

// A PNG or JPEG. Palette and 1, 2 or 4-bit gray PNGs are widened to 8 bits
// per component (palette transparency becomes alpha); everything else keeps
// its stored channels and depth. None for other data, a damaged or truncated
// file, or one past the bounds above.
std::optional<SmokeImage> decodeSmokeImage(std::span<const std::uint8_t> bytes);

// The image a decoder is about to deliver, laid out from what the decoder
// reports: its size, bits per component (8 or 16), components per pixel
// (1 to 4) and bytes per row, with no pixels yet. None when the report is
// past the bounds above or does not add up.
std::optional<SmokeImage> smokeImageLayout(std::uint64_t width, std::uint64_t height, int bitDepth, int channels,
                                           std::uint64_t bytesPerRow);

// The first three stored bytes of the pixel at column x, row y. An image that
// is not 8 bits per component fails "8-bit image data expected", a point off
// the image "pixel (x, y) outside W×H image".
Result<std::array<int, 3>> sampleSmokeImage(const SmokeImage& image, int x, int y);

}  // namespace zorla
