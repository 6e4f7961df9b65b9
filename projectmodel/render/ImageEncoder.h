#pragma once
// Images written into memory: PNG without any metadata chunk (what goes on
// the clipboard), and JPEG and TIFF with an Orientation tag (what other
// programs put there, for test fixtures).
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "projectmodel/Result.h"

namespace zorla::ImageEncoder {

inline constexpr const char* errorDomain = "The image could not be encoded.";

// Straight (not premultiplied) RGBA, 8 bits per sample, rows top to bottom.
struct Rgba {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width × height × 4
};

// The pixels of an ARGB32 image surface, alpha divided out.
Rgba fromSurface(cairo_surface_t* surface);

// 8-bit RGBA PNG with no ancillary chunks.
Result<std::string> png(const Rgba& image);
// Baseline JPEG of the colour samples (alpha is dropped), quality 90.
Result<std::string> jpeg(const Rgba& image);
// Uncompressed 8-bit RGBA TIFF with unassociated alpha and the EXIF
// orientation (1 to 8) as its Orientation tag.
Result<std::string> tiff(const Rgba& image, int orientation);

}  // namespace zorla::ImageEncoder
