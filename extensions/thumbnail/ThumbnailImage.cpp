/*
 * Sizes a bitmap from the reply's size in points, lets the drawing action paint it and collects
 * the PNG bytes in a string. The scale only sets the pixel count: the context is handed over
 * unscaled, so the action has to map points to pixels itself.
 */
#include "extensions/thumbnail/ThumbnailImage.h"

#include <algorithm>
#include <cmath>

#include "projectmodel/IxaError.h"
#include "projectmodel/render/CairoRef.h"

namespace zorla {

namespace {

// Keeps a hostile size from asking for gigabytes of pixels.
constexpr double kMaxSide = 8192;

// Stops one past the limit so that the caller can tell too large from allowed: 10000 pixels become
// 8193, which thumbnailPng rejects, while 0.3 becomes 1.
int side(double points, double pixelsPerPoint) {
  const double pixels = std::round(points * pixelsPerPoint);
  // Written as a negation so that NaN gives 1 too.
  if (!(pixels >= 1)) return 1;
  return static_cast<int>(std::min(pixels, kMaxSide + 1));
}

// Cairo calls this from C code, so no exception may leave it; the returned status makes the PNG
// write fail instead.
cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  } catch (...) {
    return CAIRO_STATUS_NO_MEMORY;
  }
}

}  // namespace

ThumbnailBitmap bitmapSize(ThumbnailSize contextSize, double pixelsPerPoint) {
  return {side(contextSize.width, pixelsPerPoint), side(contextSize.height, pixelsPerPoint)};
}

Result<std::string> thumbnailPng(const ThumbnailReply& reply, double pixelsPerPoint) {
  const ThumbnailBitmap bitmap = bitmapSize(reply.contextSize, pixelsPerPoint);
  if (bitmap.width > kMaxSide || bitmap.height > kMaxSide || !reply.drawingBlock) return IxaError::invalid();
  CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return IxaError::invalid();
  {
    CairoContext context(cairo_create(surface.get()));
    if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) return IxaError::invalid();
    if (!reply.drawingBlock(context.get())) return IxaError::invalid();
  }
  cairo_surface_flush(surface.get());
  std::string png;
  if (cairo_surface_write_to_png_stream(surface.get(), appendPng, &png) != CAIRO_STATUS_SUCCESS) {
    return IxaError::invalid();
  }
  return png;
}

}  // namespace zorla
