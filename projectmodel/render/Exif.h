#pragma once
// The orientation tag of EXIF metadata, the only EXIF field the renderer uses.
#include <cstdint>
#include <span>

namespace zorla::exif {

// 1 (upright) to 8, from TIFF-structured EXIF data, with or without the
// "Exif\0\0" prefix that JPEG and some WebP files carry. Anything missing,
// malformed or out of range gives 1.
int orientation(std::span<const std::uint8_t> data);

}  // namespace zorla::exif
