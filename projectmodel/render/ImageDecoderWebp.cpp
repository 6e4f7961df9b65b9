// WebP through libwebp: the first frame of the file, with its ICC profile and
// EXIF orientation. A frame that fills the canvas is decoded straight to the
// target size by libwebp's own scaler.
#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>
#include <vector>

#include "projectmodel/render/Exif.h"
#include "projectmodel/render/ImageFormats.h"
#include "projectmodel/render/ImagePipeline.h"

namespace zorla::imageformats {

namespace {

using imagepipeline::RowPipeline;
using imagepipeline::Size;

// unique_ptr skips its deleter for a null pointer, so a failed WebPDemux needs no cleanup.
struct DemuxDeleter {
  void operator()(WebPDemuxer* d) const noexcept { WebPDemuxDelete(d); }
};
// Releases what the iterator holds, not the iterator itself, which lives on the caller's stack: a
// unique_ptr with this deleter is purely a scope guard.
struct IteratorRelease {
  void operator()(WebPIterator* it) const noexcept { WebPDemuxReleaseIterator(it); }
};
struct ChunkRelease {
  void operator()(WebPChunkIterator* it) const noexcept { WebPDemuxReleaseChunkIterator(it); }
};

// Takes the first chunk with this name, as numbering starts at 1. The span borrows memory reached
// through `it`, so `it` may be released only once the span is no longer used. A missing chunk
// gives an empty span.
std::span<const std::uint8_t> chunk(WebPDemuxer* demux, const char* fourcc,
                                    WebPChunkIterator& it) {
  if (!WebPDemuxGetChunk(demux, fourcc, 1, &it)) return {};
  return {it.chunk.bytes, it.chunk.size};
}

// Decodes `frame` into `out` (stride width × 4) at `size`, scaling when it
// differs from the frame's own size.
bool decodeFrame(std::span<const std::uint8_t> frame, Size size, bool scale,
                 std::vector<std::uint8_t>& out) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return false;
  if (WebPGetFeatures(frame.data(), frame.size(), &config.input) != VP8_STATUS_OK) return false;
  // Without scaling libwebp writes the frame at its own dimensions, so `size` must then be equal
  // to them.
  if (scale) {
    config.options.use_scaling = 1;
    config.options.scaled_width = size.width;
    config.options.scaled_height = size.height;
  }
  out.assign(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4, 0);
  config.output.colorspace = MODE_RGBA;
  // libwebp writes straight into `out`, with size and stride as its bounds. The vector keeps
  // ownership, so WebPFreeDecBuffer below does not free the pixels.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = out.data();
  config.output.u.RGBA.stride = size.width * 4;
  config.output.u.RGBA.size = out.size();
  const VP8StatusCode status = WebPDecode(frame.data(), frame.size(), &config);
  WebPFreeDecBuffer(&config.output);
  return status == VP8_STATUS_OK;
}

}  // namespace

// Validates the container, the first frame and the canvas size before any pixels are allocated,
// then takes one of two paths: a frame that covers the canvas is scaled by libwebp, any other is
// placed on a transparent canvas and scaled by RowPipeline. The target is computed before
// orientation; a quarter turn only swaps the sides, so the longer one still fits maxEdge.
Result<CairoSurface> decodeWebp(std::span<const std::uint8_t> bytes, int maxEdge) {
  WebPData data{bytes.data(), bytes.size()};
  std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&data));
  if (!demux) return failure(ImageDecoder::corrupt);
  const std::uint64_t canvasW = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
  const std::uint64_t canvasH = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
  WebPIterator frameIt{};
  // Frames count from 1; 0 would ask for the last one.
  if (!WebPDemuxGetFrame(demux.get(), 1, &frameIt)) return failure(ImageDecoder::corrupt);
  std::unique_ptr<WebPIterator, IteratorRelease> frameGuard(&frameIt);
  const std::span<const std::uint8_t> frame(frameIt.fragment.bytes, frameIt.fragment.size);
  WebPBitstreamFeatures features{};
  if (WebPGetFeatures(frame.data(), frame.size(), &features) != VP8_STATUS_OK) {
    return failure(ImageDecoder::corrupt);
  }
  // Lossy frames are decoded and scaled a few rows at a time; lossless ones
  // are held whole inside libwebp.
  const std::uint64_t limit =
      features.format == 1 ? ImageDecoder::maxStreamedPixels : ImageDecoder::maxBufferedPixels;
  if (!acceptableSize(canvasW, canvasH, limit)) return failure(ImageDecoder::tooLarge);

  // The guards are declared after `demux`, so they run before it is deleted on every return, and
  // both spans stay usable until then.
  WebPChunkIterator iccIt{}, exifIt{};
  const auto icc = chunk(demux.get(), "ICCP", iccIt);
  std::unique_ptr<WebPChunkIterator, ChunkRelease> iccGuard(&iccIt);
  const auto exifData = chunk(demux.get(), "EXIF", exifIt);
  std::unique_ptr<WebPChunkIterator, ChunkRelease> exifGuard(&exifIt);
  const int orientation = exifData.empty() ? 1 : exif::orientation(exifData);

  // Narrowed to int only after acceptableSize has bounded both sides.
  const Size canvas{static_cast<int>(canvasW), static_cast<int>(canvasH)};
  const Size target = imagepipeline::fitted(canvas, maxEdge);
  std::vector<std::uint8_t> pixels;
  const bool fillsCanvas = frameIt.x_offset == 0 && frameIt.y_offset == 0 &&
                           frameIt.width == canvas.width && frameIt.height == canvas.height;
  if (fillsCanvas) {
    if (!decodeFrame(frame, target, !(target == canvas), pixels)) return failure(ImageDecoder::corrupt);
    // The pixels already have the target size, so the pipeline averages nothing here: it converts
    // colours, premultiplies and orients.
    RowPipeline pipeline(target, target);
    pipeline.setProfile(icc);
    for (int y = 0; y < target.height; ++y) {
      pipeline.pushRow(&pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(target.width) * 4]);
    }
    return pipeline.finish(orientation);
  }

  // A first frame smaller than the canvas: decode it whole and place it.
  if (!acceptableSize(canvasW, canvasH, ImageDecoder::maxBufferedPixels) || frameIt.width <= 0 ||
      frameIt.height <= 0 || frameIt.x_offset < 0 || frameIt.y_offset < 0 ||
      frameIt.x_offset + frameIt.width > canvas.width ||
      frameIt.y_offset + frameIt.height > canvas.height) {
    // Also rejects frames that reach outside the canvas; the row copy below relies on x_offset +
    // width staying within it.
    return failure(ImageDecoder::tooLarge);
  }
  const Size frameSize{frameIt.width, frameIt.height};
  if (!decodeFrame(frame, frameSize, false, pixels)) return failure(ImageDecoder::corrupt);
  RowPipeline pipeline(canvas, target);
  pipeline.setProfile(icc);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(canvas.width) * 4);
  for (int y = 0; y < canvas.height; ++y) {
    // Cleared for each row, or the frame's last row would be repeated in all canvas rows below it.
    std::fill(row.begin(), row.end(), 0);
    // Canvas row to frame row: with y_offset 10 and a frame 20 high, canvas rows 10 to 29 take
    // frame rows 0 to 19 and the others stay transparent.
    const int fy = y - frameIt.y_offset;
    if (fy >= 0 && fy < frameSize.height) {
      const auto* src = &pixels[static_cast<std::size_t>(fy) * static_cast<std::size_t>(frameSize.width) * 4];
      std::copy(src, src + static_cast<std::size_t>(frameSize.width) * 4,
                row.begin() + static_cast<std::ptrdiff_t>(frameIt.x_offset) * 4);
    }
    pipeline.pushRow(row.data());
  }
  return pipeline.finish(orientation);
}

}  // namespace zorla::imageformats
