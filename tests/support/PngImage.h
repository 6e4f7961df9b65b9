#pragma once
// Reads PNG bytes back into a Cairo image, for tests that check what was
// encoded; a null-status surface tells a broken PNG.
#include <cairo.h>

#include <algorithm>
#include <string_view>

#include "projectmodel/render/CairoRef.h"

namespace zorla::testing {

inline CairoSurface decodePng(std::string_view bytes) {
  auto read = [](void* closure, unsigned char* data, unsigned int length) -> cairo_status_t {
    auto* in = static_cast<std::string_view*>(closure);
    if (in->size() < length) return CAIRO_STATUS_READ_ERROR;
    std::copy_n(in->data(), length, data);
    in->remove_prefix(length);
    return CAIRO_STATUS_SUCCESS;
  };
  return CairoSurface(cairo_image_surface_create_from_png_stream(read, &bytes));
}

}  // namespace zorla::testing
