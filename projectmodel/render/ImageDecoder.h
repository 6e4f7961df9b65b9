#pragma once
// Raster images embedded in layers, decoded into Cairo image surfaces. The
// format is taken from the bytes, never from what the data URL claims, and
// vector formats (SVG) are never decoded. Header dimensions are checked before
// any pixel memory is allocated, the result is scaled down to fit a maximum
// edge, and the EXIF orientation is applied so the image stands upright.
#include <cstdint>
#include <optional>
#include <span>

#include "projectmodel/Result.h"
#include "projectmodel/render/CairoRef.h"

namespace zorla {

enum class ImageFormat { png, jpeg, gif, webp, heif };

namespace ImageDecoder {

// Largest width or height accepted from an image header.
inline constexpr std::uint32_t maxDimension = 32768;
// Largest source image decoded row by row (PNG without interlacing, JPEG).
inline constexpr std::uint64_t maxStreamedPixels = 120'000'000;
// Largest source image that must be held whole while decoding (interlaced
// PNG, GIF, WebP frames that do not fill their canvas, HEIC).
inline constexpr std::uint64_t maxBufferedPixels = 50'000'000;

inline constexpr const char* errorDomain = "The image could not be decoded.";
enum ErrorCode { unsupported = 1, tooLarge = 2, corrupt = 3, outOfMemory = 4 };

std::optional<ImageFormat> sniff(std::span<const std::uint8_t> bytes);

// An ARGB32 surface no larger than maxEdge on its longer side, upright. An
// image whose data breaks off after at least one row of pixels is returned
// with what was decoded; the rest stays transparent.
Result<CairoSurface> decode(std::span<const std::uint8_t> bytes, int maxEdge);

}  // namespace ImageDecoder
}  // namespace zorla
