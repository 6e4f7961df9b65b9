/*
 * Recognises an image by its leading bytes, then reads its size and orientation with a reader for
 * that format. probe() calls format() and hands the same bytes to the matching reader, so the
 * readers rely on the signature having matched and do not test it again. PNG, JPEG and GIF headers
 * are read byte by byte here, while WebP, HEIC and TIFF go through their libraries.
 * decodeUpright() runs probe() first and uses the result to choose a decoder and to refuse sizes
 * out of range. No state is kept here between calls.
 */
#include "projectmodel/render/ImageProbe.h"

#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "projectmodel/render/Exif.h"
#include "projectmodel/render/HeifLibrary.h"
#include "projectmodel/render/ImageDecoder.h"
#include "projectmodel/render/ImageFormats.h"
#include "projectmodel/render/TiffMemory.h"

namespace zorla::ImageProbe {

namespace {

bool startsWith(std::span<const std::uint8_t> b, std::string_view magic, std::size_t at = 0) {
  // The size is tested before memcmp reads anything, so a buffer that is too short is simply no
  // match.
  return b.size() >= at + magic.size() && std::memcmp(b.data() + at, magic.data(), magic.size()) == 0;
}

// There is no bounds check here: the caller must know that two bytes exist from `at`, or four for
// be32. The bytes 01 02 give 258.
std::uint32_t be16(std::span<const std::uint8_t> b, std::size_t at) { return std::uint32_t{b[at]} << 8 | b[at + 1]; }
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }

std::optional<Header> png(std::span<const std::uint8_t> b) {
  // 33 bytes hold the signature (8) and a whole IHDR chunk: length 4, type 4, data 13, checksum 4.
  // The width then starts at byte 16 and the height at byte 20.
  if (b.size() < 33 || !startsWith(b, "IHDR", 12) || be32(b, 8) != 13) return std::nullopt;
  Header h{Format::png, be32(b, 16), be32(b, 20), 1};
  const auto exifData = imageformats::pngChunkBeforeImage(b, "eXIf");
  if (!exifData.empty()) h.orientation = exif::orientation(exifData);
  return h;
}

bool isFrameMarker(std::uint8_t m) {
  // SOF0 to SOF15, without DHT (C4), JPG (C8) and DAC (CC).
  return m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc;
}

std::optional<Header> jpeg(std::span<const std::uint8_t> b) {
  // Markers up to the first scan: the frame header gives the size, the first
  // EXIF segment the orientation, wherever it stands before the scan.
  Header h{Format::jpeg, 0, 0, 1};
  bool sized = false, oriented = false;
  std::size_t at = 2;
  // Four bytes cover a marker and its length field, so both can be read below without another
  // check.
  while (at + 4 <= b.size()) {
    if (b[at] != 0xff) break;
    const std::uint8_t marker = b[at + 1];
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    // These markers stand alone. Reading a length after one would swallow the marker that follows
    // it.
    if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
      at += 2;
      continue;
    }
    // Compressed data follows the start of scan (DA), so the walk from marker to marker cannot go
    // on past it; D9 ends the image.
    if (marker == 0xd9 || marker == 0xda) break;
    const std::size_t length = be16(b, at + 2);
    // The length counts its own two bytes: 17 means 15 bytes of data and a step of 19 to the next
    // marker. A damaged or cut-off segment ends the walk, but a size found earlier is still
    // returned.
    if (length < 2 || at + 2 + length > b.size()) break;
    const auto segment = b.subspan(at + 4, length - 2);
    if (marker == 0xe1 && !oriented && startsWith(segment, std::string_view("Exif\0\0", 6))) {
      h.orientation = exif::orientation(segment);
      oriented = true;
    }
    if (isFrameMarker(marker) && !sized) {
      // Byte 0 is the sample precision; height and width follow, two bytes each, in that order.
      if (segment.size() < 5) return std::nullopt;
      h.height = be16(segment, 1);
      h.width = be16(segment, 3);
      sized = true;
    }
    at += 2 + length;
  }
  if (!sized) return std::nullopt;
  return h;
}

std::optional<Header> gif(std::span<const std::uint8_t> b) {
  if (b.size() < 10) return std::nullopt;
  // GIF stores numbers low byte first, so 40 01 is 320. This is the size of the logical screen,
  // not of a single frame.
  return Header{Format::gif, std::uint64_t{b[6]} | std::uint64_t{b[7]} << 8,
                std::uint64_t{b[8]} | std::uint64_t{b[9]} << 8, 1};
}

std::optional<Header> webp(std::span<const std::uint8_t> b) {
  // The demuxer points into these bytes instead of copying them, so it must not outlive them.
  WebPData data{b.data(), b.size()};
  // Parses the container's headers only.
  std::unique_ptr<WebPDemuxer, decltype(&WebPDemuxDelete)> demux(WebPDemux(&data), &WebPDemuxDelete);
  if (!demux) return std::nullopt;
  Header h{Format::webp, WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH),
           WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT), 1};
  WebPChunkIterator it{};
  if (WebPDemuxGetChunk(demux.get(), "EXIF", 1, &it)) {
    h.orientation = exif::orientation({it.chunk.bytes, it.chunk.size});
    WebPDemuxReleaseChunkIterator(&it);
  }
  return h;
}

std::optional<Header> heic(std::span<const std::uint8_t> b) {
  const HeifLibrary* heif = heifLibrary();
  if (heif == nullptr) return std::nullopt;
  std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif->heif_context_alloc(),
                                                                      heif->heif_context_free);
  if (!context) return std::nullopt;
  // The context also reads the bytes in place. The handle is declared after the context, so it is
  // released before it.
  if (heif->heif_context_read_from_memory_without_copy(context.get(), b.data(), b.size(), nullptr).code != heif_error_Ok) {
    return std::nullopt;
  }
  heif_image_handle* raw = nullptr;
  if (heif->heif_context_get_primary_image_handle(context.get(), &raw).code != heif_error_Ok) return std::nullopt;
  std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(raw, heif->heif_image_handle_release);
  // libheif reports the size with the file's rotation already applied, and
  // applies it when decoding.
  const int w = heif->heif_image_handle_get_width(handle.get());
  const int h = heif->heif_image_handle_get_height(handle.get());
  if (w <= 0 || h <= 0) return std::nullopt;
  // Orientation 1 here keeps a caller from turning an already rotated size a second time.
  return Header{Format::heic, static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), 1};
}

std::optional<Header> tiff(std::span<const std::uint8_t> b) {
  TiffMemory memory(b);
  TIFF* tif = memory.open();
  if (tif == nullptr) return std::nullopt;
  std::uint32_t w = 0, h = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) return std::nullopt;
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  // An absent tag has become 1 through the defaulted read; stored values outside the range, such
  // as 0 or 9, become 1 here.
  return Header{Format::tiff, w, h, orientation >= 1 && orientation <= 8 ? orientation : 1};
}

}  // namespace

std::optional<Format> format(std::span<const std::uint8_t> b) {
  if (startsWith(b, "\x89PNG\r\n\x1a\n")) return Format::png;
  if (startsWith(b, "II*\0") || startsWith(b, std::string_view("MM\0*", 4))) return Format::tiff;
  if (startsWith(b, "\xff\xd8\xff")) return Format::jpeg;
  if (startsWith(b, "GIF87a") || startsWith(b, "GIF89a")) return Format::gif;
  if (startsWith(b, "RIFF") && startsWith(b, "WEBP", 8)) return Format::webp;
  // Only the major brand at byte 8 decides, not the list of compatible brands that may follow it.
  if (startsWith(b, "ftyp", 4) && b.size() >= 12) {
    for (std::string_view brand : {"heic", "heix", "hevc", "hevx"}) {
      if (startsWith(b, brand, 8)) return Format::heic;
    }
  }
  return std::nullopt;
}

std::string_view mimeType(Format f) {
  switch (f) {
    case Format::png: return "image/png";
    case Format::tiff: return "image/tiff";
    case Format::jpeg: return "image/jpeg";
    case Format::heic: return "image/heic";
    case Format::webp: return "image/webp";
    case Format::gif: return "image/gif";
  }
  return "";
}

std::optional<Header> probe(std::span<const std::uint8_t> bytes) {
  const auto f = format(bytes);
  if (!f) return std::nullopt;
  switch (*f) {
    case Format::png: return png(bytes);
    case Format::tiff: return tiff(bytes);
    case Format::jpeg: return jpeg(bytes);
    case Format::heic: return heic(bytes);
    case Format::webp: return webp(bytes);
    case Format::gif: return gif(bytes);
  }
  return std::nullopt;
}

Result<CairoSurface> decodeUpright(std::span<const std::uint8_t> bytes) {
  const auto header = probe(bytes);
  if (!header) return imageformats::failure(ImageDecoder::unsupported);
  if (header->format == Format::tiff) return imageformats::decodeTiff(bytes);
  const auto longer = std::max(header->width, header->height);
  if (longer < 1 || longer > ImageDecoder::maxDimension) return imageformats::failure(ImageDecoder::tooLarge);
  // The edge passed is the image's own longer side, 4000 for 4000 by 3000, so the limit does not
  // shrink it. The cast comes after the range test above.
  return ImageDecoder::decode(bytes, static_cast<int>(longer));
}

}  // namespace zorla::ImageProbe
