#pragma once
// One decoder per format, behind ImageDecoder::decode. Each checks the header
// dimensions against the limits of ImageDecoder before it allocates pixels.
#include <cstdint>
#include <span>

#include "projectmodel/Result.h"
#include "projectmodel/render/CairoRef.h"
#include "projectmodel/render/ImageDecoder.h"

namespace zorla::imageformats {

Result<CairoSurface> decodePng(std::span<const std::uint8_t> bytes, int maxEdge);
Result<CairoSurface> decodeJpeg(std::span<const std::uint8_t> bytes, int maxEdge);
Result<CairoSurface> decodeGif(std::span<const std::uint8_t> bytes, int maxEdge);
Result<CairoSurface> decodeWebp(std::span<const std::uint8_t> bytes, int maxEdge);
Result<CairoSurface> decodeHeif(std::span<const std::uint8_t> bytes, int maxEdge);
// The first directory of a TIFF file, at full size, with its Orientation tag
// applied; no larger than the limits of ImageDecoder.
Result<CairoSurface> decodeTiff(std::span<const std::uint8_t> bytes);

// The data of the first PNG chunk of this type before the image data; empty
// when there is none. libpng's progressive reader passes eXIf over, so the
// chunk list is walked here.
std::span<const std::uint8_t> pngChunkBeforeImage(std::span<const std::uint8_t> bytes, const char* type);

inline Error failure(ImageDecoder::ErrorCode code) {
  return Error::own(ImageDecoder::errorDomain, code);
}

// Checks a header's size: both sides 1 … maxDimension and the pixel count
// within `maxPixels`.
inline bool acceptableSize(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels) {
  return width >= 1 && height >= 1 && width <= ImageDecoder::maxDimension &&
         height <= ImageDecoder::maxDimension && width * height <= maxPixels;
}

}  // namespace zorla::imageformats
