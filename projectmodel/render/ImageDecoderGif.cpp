// GIF through giflib: the first frame, placed on the logical screen, which is
// transparent where the frame does not cover it.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "projectmodel/render/ImageFormats.h"
#include "projectmodel/render/ImagePipeline.h"

namespace zorla::imageformats {

namespace {

using imagepipeline::RowPipeline;
using imagepipeline::Size;

// Read position over the caller's bytes, which must outlive the giflib handle. pos never passes
// data.size(), so the subtraction in readData cannot wrap.
struct Reader {
  std::span<const std::uint8_t> data;
  std::size_t pos = 0;
};

// Input callback for giflib. At the end of the data it returns fewer bytes than asked, down to 0,
// which giflib treats as a read error.
int readData(GifFileType* gif, GifByteType* out, int length) {
  auto* r = static_cast<Reader*>(gif->UserData);
  if (length <= 0) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(length), r->data.size() - r->pos);
  std::memcpy(out, r->data.data() + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const noexcept {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// The transparent colour index of a graphic control extension, or -1.
int transparentIndex(const GifByteType* ext) {
  if (ext[0] >= 4 && (ext[1] & 0x01) != 0) return ext[4];
  return -1;
}

}  // namespace

Result<CairoSurface> decodeGif(std::span<const std::uint8_t> bytes, int maxEdge) {
  Reader reader{bytes, 0};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, readData, &error));
  if (!gif) return failure(ImageDecoder::corrupt);

  // No palette index equals -1, so without a transparent colour every index passes the comparison
  // further down.
  int transparent = -1;
  // Skips forward to the first image descriptor. A graphic control extension comes before the
  // image it applies to, so its transparent index has to be picked up on the way; if several
  // occur, the last one counts. Reaching the terminator first means there is no picture.
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return failure(ImageDecoder::corrupt);
    if (record == TERMINATE_RECORD_TYPE) return failure(ImageDecoder::corrupt);
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) return failure(ImageDecoder::corrupt);
      if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr) transparent = transparentIndex(ext);
      // The remaining sub-blocks must be consumed up to the null terminator, or the next record
      // type would be read from the middle of the extension.
      while (ext != nullptr) {
        if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) return failure(ImageDecoder::corrupt);
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return failure(ImageDecoder::corrupt);
    break;
  }

  const GifImageDesc& frame = gif->Image;
  // A screen of 0 by 0 means "as large as the frame".
  const std::uint64_t canvasW = gif->SWidth > 0 ? gif->SWidth : frame.Left + frame.Width;
  const std::uint64_t canvasH = gif->SHeight > 0 ? gif->SHeight : frame.Top + frame.Height;
  // The frame is checked separately because its size is independent of the screen's: a 100 by 100
  // screen may declare a 60000 by 60000 frame, and the index buffer is allocated from the frame.
  // An empty frame is also refused here.
  if (!acceptableSize(canvasW, canvasH, ImageDecoder::maxBufferedPixels) || frame.Width <= 0 ||
      frame.Height <= 0 ||
      static_cast<std::uint64_t>(frame.Width) * static_cast<std::uint64_t>(frame.Height) >
          ImageDecoder::maxBufferedPixels) {
    return failure(ImageDecoder::tooLarge);
  }
  // A local palette takes precedence over the global one. With neither, map is null and the pixels
  // stay transparent.
  const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;

  const Size canvas{static_cast<int>(canvasW), static_cast<int>(canvasH)};
  // The frame is kept as palette indices, one byte a pixel; rows are turned
  // into colour one at a time on their way to the pipeline.
  const auto frameW = static_cast<std::size_t>(frame.Width);
  std::vector<GifPixelType> indices(frameW * static_cast<std::size_t>(frame.Height));
  std::vector<bool> rowRead(static_cast<std::size_t>(frame.Height), false);

  // Interlaced frames store rows in four passes: every 8th from 0, every 8th
  // from 4, every 4th from 2, every 2nd from 1.
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(frame.Height));
  // For a height of 10 the interlaced order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
  if (frame.Interlace) {
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = start[pass]; y < frame.Height; y += step[pass]) order.push_back(y);
    }
  } else {
    for (int y = 0; y < frame.Height; ++y) order.push_back(y);
  }
  int rowsRead = 0;
  for (int y : order) {
    // Rows arrive in stored order but are written at their final position. A failure ends reading
    // and keeps the earlier rows; rowRead is needed because in an interlaced frame the missing
    // rows are scattered.
    if (DGifGetLine(gif.get(), &indices[static_cast<std::size_t>(y) * frameW], frame.Width) == GIF_ERROR) break;
    rowRead[static_cast<std::size_t>(y)] = true;
    ++rowsRead;
  }
  if (rowsRead == 0) return failure(ImageDecoder::corrupt);

  RowPipeline pipeline(canvas, imagepipeline::fitted(canvas, maxEdge));
  std::vector<std::uint8_t> row(static_cast<std::size_t>(canvas.width) * 4);
  // One row is pushed for every canvas line, including those the frame misses, so the pipeline
  // receives the full height it was built for. Clearing the row first makes uncovered pixels
  // transparent and removes the previous line's colours.
  for (int cy = 0; cy < canvas.height; ++cy) {
    std::fill(row.begin(), row.end(), 0);
    const std::int64_t y = std::int64_t{cy} - frame.Top;
    if (y >= 0 && y < frame.Height && rowRead[static_cast<std::size_t>(y)]) {
      const GifPixelType* line = &indices[static_cast<std::size_t>(y) * frameW];
      for (int x = 0; x < frame.Width; ++x) {
        const std::int64_t cx = std::int64_t{frame.Left} + x;
        // Parts of the frame beyond the screen edge are cropped: on a 100-wide canvas, a frame at
        // Left 90 shows its first 10 columns.
        if (cx < 0 || cx >= canvas.width) continue;
        const int index = line[x];
        // The ColorCount test keeps an index beyond a short palette from reading past its end;
        // such pixels stay transparent.
        if (index == transparent || map == nullptr || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        std::uint8_t* px = &row[static_cast<std::size_t>(cx) * 4];
        px[0] = c.Red;
        px[1] = c.Green;
        px[2] = c.Blue;
        px[3] = 255;
      }
    }
    pipeline.pushRow(row.data());
  }
  return pipeline.finish(1);
}

}  // namespace zorla::imageformats
