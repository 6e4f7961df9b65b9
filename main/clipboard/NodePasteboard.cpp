/*
 * Checks what a page wants to copy and puts it on the board, either as one PNG or as one item with
 * three texts. Each path finishes its checks before the single replace at its end, so an error
 * leaves the board untouched. raster also serves dropped files: it turns an image of a declared
 * type into a PNG data URL within the size limits, and writeImage runs even a PNG through it.
 */
#include "main/clipboard/NodePasteboard.h"

#include <cmath>
#include <span>
#include <utility>

#include "projectmodel/Base64.h"
#include "projectmodel/render/ImageEncoder.h"
#include "projectmodel/render/ImageProbe.h"

namespace zorla::NodePasteboard {

namespace {

std::span<const std::uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Equal counts plus each key present mean exactly these keys, so one extra key is enough to fail.
// The keys passed in must be distinct.
bool keysAre(const json::Object& payload, std::initializer_list<std::string_view> keys) {
  if (payload.size() != keys.size()) return false;
  for (auto key : keys) {
    if (!payload.contains(key)) return false;
  }
  return true;
}

// The board gets the PNG that raster encoded, not the bytes the page sent. A result of false means
// the board refused the write, which is not an error here.
Result<bool> writeImage(const json::Object& payload, Pasteboard& board) {
  const auto& value = payload.at("png");
  if (!value.is_string()) return error(invalidPng);
  const std::string_view url(value.get_string().data(), value.get_string().size());
  if (url.size() > limit || !url.starts_with(pngDataUrlPrefix)) return error(invalidPng);
  auto decoded = Base64::decode(url.substr(pngDataUrlPrefix.size()));
  if (!decoded) return error(invalidPng);
  auto clean = raster(*decoded, png);
  if (!clean) return clean.error();
  // The limit holds for the whole data URL, not for the PNG's own bytes. Base64 writes 3 bytes as
  // 4 characters, so a PNG of 3,000,000 bytes counts as 4,000,000 plus the prefix.
  if (clean->size() > limit) return error(pngTooLarge);
  auto bytes = Base64::decode(std::string_view(*clean).substr(pngDataUrlPrefix.size()));
  if (!bytes) return error(pngTooLarge);
  std::vector<PasteboardItem> items{{{std::string(png), std::move(*bytes)}}};
  return board.replace(std::move(items));
}

Result<bool> writeLayers(const json::Object& payload, Pasteboard& board) {
  // write sends everything here that is not a lone "png", so a payload with "png" and "text" ends
  // with this error.
  if (!keysAre(payload, {"nodes", "svg", "text"})) return error(unsupportedRepresentations);
  const auto& n = payload.at("nodes");
  const auto& s = payload.at("svg");
  const auto& t = payload.at("text");
  if (!n.is_string() || !s.is_string() || !t.is_string()) return error(unsupportedRepresentations);
  // The three texts share one limit: parts of 12, 5 and 4 MB each stay under 20 MB but are refused
  // together.
  const std::size_t total = n.get_string().size() + s.get_string().size() + t.get_string().size();
  if (total > limit) return error(representationsTooLarge);
  const std::string_view envelope(n.get_string().data(), n.get_string().size());
  if (auto valid = validateNodes(envelope); !valid) return valid.error();
  PasteboardItem item{{std::string(nodes), std::string(envelope)},
                      {std::string(svg), std::string(s.get_string())},
                      {std::string(string), std::string(t.get_string())}};
  std::vector<PasteboardItem> items{std::move(item)};
  // One swap: even a refused write leaves the old content on the board.
  return board.replace(std::move(items));
}

}  // namespace

Error error(Code code) {
  switch (code) {
    case invalidEnvelope: return Error::own("Invalid Zorla clipboard data.", code);
    case invalidLayers: return Error::own("Invalid clipboard layers.", code);
    case tooManyLayers: return Error::own("Clipboard exceeds 20,000 layers.", code);
    case unsupportedRepresentations: return Error::own("Unsupported clipboard representations.", code);
    case representationsTooLarge:
      return Error::own("Copy fewer layers: clipboard representations exceed 20 MB.", code);
    case unpreparedData: return Error::own("Unable to prepare clipboard data.", code);
    case invalidContent: return Error::own("Clipboard content is invalid or exceeds 20 MB.", code);
    case invalidImage:
      return Error::own(
          "Clipboard image is invalid or exceeds 20 MB, 8192 pixels per side or 16 million pixels.", code);
    case normalizedTooLarge:
      return Error::own("Normalized clipboard image exceeds 20 MB. Resize it before copying.", code);
    case invalidPng: return Error::own("Invalid or oversized clipboard PNG.", code);
    case pngTooLarge: return Error::own("Clipboard PNG exceeds the 20 MB encoded limit.", code);
    case unpreparedPng: return Error::own("Unable to prepare clipboard PNG.", code);
  }
  // Reached for a value that has no case above.
  return Error::own("Unable to prepare clipboard data.", unpreparedData);
}

// Shares its code with invalidImage, so code that looks only at the number treats both alike.
Error unreadableImage() { return Error::own("Unable to read clipboard image.", invalidImage); }

Result<bool> write(const json::Object& payload, Pasteboard& board) {
  if (keysAre(payload, {"png"})) return writeImage(payload, board);
  return writeLayers(payload, board);
}

Result<void> validateNodes(std::string_view bytes) {
  if (bytes.size() > limit) return error(invalidEnvelope);
  auto parsed = json::parse(bytes);
  if (!parsed) return parsed.error();
  const auto* root = parsed->if_object();
  if (!root) return error(invalidEnvelope);
  // A missing or non-string member compares unequal too, so it needs no check of its own.
  if (json::stringMember(*root, "format") != "zorla-clipboard") return error(invalidEnvelope);
  const auto* version = json::member(*root, "version");
  if (!version || !json::numberEquals(*version, 1)) return error(invalidEnvelope);
  const auto* project = json::objectMember(*root, "project");
  if (!project || json::stringMember(*project, "format") != "tessaron-ui") return error(invalidEnvelope);
  const auto* pages = json::arrayMember(*project, "pages");
  if (!pages || pages->empty() || pages->size() > pageLimit) return error(invalidEnvelope);
  // This check lets the counting loop below call get_object on each page.
  for (const auto& page : *pages) {
    if (!page.is_object()) return error(invalidEnvelope);
  }
  const auto* roots = json::arrayMember(*root, "roots");
  if (!roots || roots->empty()) return error(invalidEnvelope);
  for (const auto& id : *roots) {
    if (!id.is_string()) return error(invalidEnvelope);
  }
  std::size_t total = 0;
  for (const auto& page : *pages) {
    const auto* layers = json::arrayMember(page.get_object(), "nodes");
    if (!layers) return error(invalidLayers);
    for (const auto& layer : *layers) {
      if (!layer.is_object()) return error(invalidLayers);
    }
    total += layers->size();
    // The sum runs over all pages and stops at the first page that passes the limit: 12,000 and
    // 9,000 layers make 21,000 and are refused, while exactly 20,000 pass.
    if (total > nodeLimit) return error(tooManyLayers);
  }
  return {};
}

Result<std::string> raster(std::string_view bytes, std::string_view declaredType) {
  // Every size check comes before any pixel is decoded.
  if (bytes.size() > limit) return error(invalidImage);
  const auto data = asBytes(bytes);
  const auto format = ImageProbe::format(data);
  // The declared type must match the content, so a TIFF declared as image/png is refused.
  if (!format || ImageProbe::mimeType(*format) != declaredType) return error(invalidImage);
  const auto header = ImageProbe::probe(data);
  if (!header) return error(invalidImage);
  // Both sides are checked before the product is formed, which keeps it small enough for 64 bits.
  // The area is a limit of its own: 5000 by 4000 keeps each side under 8192 but has 20 million
  // pixels, over the 16 million allowed.
  const auto fits = [](std::uint64_t w, std::uint64_t h) {
    return w >= 1 && h >= 1 && w <= rasterSideLimit && h <= rasterSideLimit && w * h <= rasterPixelLimit;
  };
  if (!fits(header->width, header->height)) return error(invalidImage);
  auto surface = ImageProbe::decodeUpright(data);
  if (!surface) return error(invalidImage);
  auto pixels = ImageEncoder::fromSurface(surface->get());
  // The surface is let go before encoding so it does not stay in memory beside the pixels and the
  // PNG. From here on only pixels may be used.
  surface->reset();
  // The first check trusted the header's numbers; this one measures the pixels that were really
  // decoded.
  if (!fits(std::uint64_t(pixels.width), std::uint64_t(pixels.height))) return error(invalidImage);
  auto encoded = ImageEncoder::png(pixels);
  // A PNG of exactly rasterPngLimit bytes is already refused, and a failed encoding reports the
  // same error.
  if (!encoded || encoded->size() >= rasterPngLimit) return error(normalizedTooLarge);
  return std::string(pngDataUrlPrefix) + Base64::encode(*encoded);
}

}  // namespace zorla::NodePasteboard
