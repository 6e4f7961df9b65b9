// Image headers come from the clipboard and from other programs' files. The
// probe must never read past the bytes, and whenever a small image both
// probes and decodes, the decoded size must be the probed one, turned by the
// probed orientation.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "projectmodel/render/ImageProbe.h"

namespace {
void require(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto header = zorla::ImageProbe::probe(bytes);
  if (!header) return 0;
  require(zorla::ImageProbe::format(bytes) == header->format);
  require(header->orientation >= 1 && header->orientation <= 8);
  if (header->width == 0 || header->height == 0 || header->width * header->height > 1'000'000) return 0;
  auto decoded = zorla::ImageProbe::decodeUpright(bytes);
  if (!decoded) return 0;
  const bool swap = header->orientation >= 5;
  const auto w = std::uint64_t(cairo_image_surface_get_width(decoded->get()));
  const auto h = std::uint64_t(cairo_image_surface_get_height(decoded->get()));
  require(w == (swap ? header->height : header->width));
  require(h == (swap ? header->width : header->height));
  return 0;
}
