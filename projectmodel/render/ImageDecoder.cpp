/*
 * Picks a codec from the leading bytes of the data and hands the whole buffer to it. sniff tests
 * fixed signatures first and leaves the HEIF family, which needs a look inside its first box,
 * until last. decode maps the result to one decoder per format and reports unsupported when no
 * signature matches.
 */
#include "projectmodel/render/ImageDecoder.h"

#include <cstring>
#include <string_view>

#include "projectmodel/render/ImageFormats.h"

namespace zorla::ImageDecoder {

namespace {

bool startsWith(std::span<const std::uint8_t> b, std::string_view magic, std::size_t at = 0) {
  return b.size() >= at + magic.size() && std::memcmp(b.data() + at, magic.data(), magic.size()) == 0;
}

// HEIF-family brands of an ISO base media "ftyp" box (HEIC stills and
// sequences, and AVIF, which the same library reads).
bool isHeifBrand(std::span<const std::uint8_t> brand) {
  // Four bytes are compared without a length check, so callers must pass a span of at least four.
  static constexpr std::string_view brands[] = {"heic", "heix", "heim", "heis", "hevc",
                                                "hevx", "mif1", "msf1", "avif", "avis"};
  for (std::string_view b : brands) {
    if (std::memcmp(brand.data(), b.data(), 4) == 0) return true;
  }
  return false;
}

bool isHeif(std::span<const std::uint8_t> b) {
  // The box starts with a 4-byte size, then "ftyp" at 4, the major brand at 8 and the minor
  // version at 12.
  if (!startsWith(b, "ftyp", 4) || b.size() < 12) return false;
  const std::uint32_t boxSize =
      std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
  if (isHeifBrand(b.subspan(8, 4))) return true;
  // Compatible brands follow the minor version, up to the end of the box.
  const std::size_t end = std::min<std::size_t>(boxSize, b.size());
  // Capping the end at the buffer keeps a false box size from reading past it. A size of 24 gives
  // brands at 16 and 20; a size below 20 leaves only the major brand to decide.
  for (std::size_t at = 16; at + 4 <= end; at += 4) {
    if (isHeifBrand(b.subspan(at, 4))) return true;
  }
  return false;
}

}  // namespace

std::optional<ImageFormat> sniff(std::span<const std::uint8_t> bytes) {
  if (startsWith(bytes, "\x89PNG\r\n\x1a\n")) return ImageFormat::png;
  if (startsWith(bytes, "\xff\xd8\xff")) return ImageFormat::jpeg;
  if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) return ImageFormat::gif;
  // RIFF is a general container, so the form type at offset 8 must match too; bytes 4 to 7 hold
  // the length.
  if (startsWith(bytes, "RIFF") && startsWith(bytes, "WEBP", 8)) return ImageFormat::webp;
  if (isHeif(bytes)) return ImageFormat::heif;
  return std::nullopt;
}

Result<CairoSurface> decode(std::span<const std::uint8_t> bytes, int maxEdge) {
  const auto format = sniff(bytes);
  if (!format) return imageformats::failure(unsupported);
  switch (*format) {
    case ImageFormat::png: return imageformats::decodePng(bytes, maxEdge);
    case ImageFormat::jpeg: return imageformats::decodeJpeg(bytes, maxEdge);
    case ImageFormat::gif: return imageformats::decodeGif(bytes, maxEdge);
    case ImageFormat::webp: return imageformats::decodeWebp(bytes, maxEdge);
    case ImageFormat::heif: return imageformats::decodeHeif(bytes, maxEdge);
  }
  return imageformats::failure(unsupported);
}

}  // namespace zorla::ImageDecoder
