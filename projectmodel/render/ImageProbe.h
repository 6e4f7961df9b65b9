#pragma once
// What an image file is, read from its header alone: the format from its
// first bytes, its stored size and its EXIF orientation. No pixels are
// decoded, so callers can refuse an oversized image before paying for it.
// decodeUpright() then decodes the whole image at its own size, turned
// upright.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "projectmodel/Result.h"
#include "projectmodel/render/CairoRef.h"

namespace zorla::ImageProbe {

enum class Format { png, tiff, jpeg, heic, webp, gif };

struct Header {
  Format format = Format::png;
  // As stored, before the orientation is applied.
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  // EXIF orientation 1 to 8 (1 when the file has none).
  int orientation = 1;
};

// The format named by the first bytes. HEIC only for the HEVC brands (heic,
// heix, hevc, hevx); other HEIF-family files are none of these formats.
std::optional<Format> format(std::span<const std::uint8_t> bytes);
std::string_view mimeType(Format format);

// none when the format is unknown or the header cannot be read.
std::optional<Header> probe(std::span<const std::uint8_t> bytes);

// The first image at full size with its orientation applied (width and
// height swap for 5 to 8). Callers check the header's size first.
Result<CairoSurface> decodeUpright(std::span<const std::uint8_t> bytes);

}  // namespace zorla::ImageProbe
