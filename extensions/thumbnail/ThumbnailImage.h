#pragma once
// Runs a thumbnail reply's drawing action on a bitmap and encodes it as PNG,
// as the freedesktop thumbnailer command hands thumbnails over.
#include <string>

#include "extensions/thumbnail/ZorlaThumbnailProvider.h"
#include "projectmodel/Result.h"

namespace zorla {

struct ThumbnailBitmap {
  int width = 0;
  int height = 0;
};

// Pixel size of the bitmap for a context size at `pixelsPerPoint`: each side
// rounded to the nearest pixel, at least 1.
ThumbnailBitmap bitmapSize(ThumbnailSize contextSize, double pixelsPerPoint);

// PNG bytes of the drawn bitmap. Fails with IxaError::invalid() when the
// bitmap cannot be made (too large, out of memory) or the action draws nothing.
Result<std::string> thumbnailPng(const ThumbnailReply& reply, double pixelsPerPoint);

}  // namespace zorla
