// PNG through libpng's progressive reader, which takes the bytes as they are
// and hands over each row as soon as it is complete, so a file that breaks off
// still yields the rows before the break. libpng reports errors by longjmp;
// the jump lands in runPng, whose state lives in the PngJob the caller owns,
// and no callback holds an object with a destructor while libpng runs.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <optional>
#include <vector>

#include "projectmodel/render/Exif.h"
#include "projectmodel/render/ImageFormats.h"
#include "projectmodel/render/ImagePipeline.h"

namespace zorla::imageformats {

namespace {

using imagepipeline::RowPipeline;
using imagepipeline::Size;

struct PngJob {
  int maxEdge = 0;
  std::optional<RowPipeline> pipeline;
  std::vector<std::uint8_t> image;  // interlaced images only
  std::size_t rowBytes = 0;
  int height = 0;
  bool interlaced = false;
  bool tooLarge = false;
};

[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

void onInfo(png_structp png, png_infop info) {
  auto* job = static_cast<PngJob*>(png_get_progressive_ptr(png));
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  job->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  const std::uint64_t limit =
      job->interlaced ? ImageDecoder::maxBufferedPixels : ImageDecoder::maxStreamedPixels;
  if (!acceptableSize(width, height, limit)) {
    job->tooLarge = true;
    png_error(png, "too large");
  }

  // Everything becomes 8-bit RGBA.
  const int colorType = png_get_color_type(png, info);
  png_set_expand(png);
  png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  job->rowBytes = std::size_t{width} * 4;
  job->height = static_cast<int>(height);
  if (png_get_rowbytes(png, info) != job->rowBytes) png_error(png, "unexpected row size");

  const Size source{static_cast<int>(width), static_cast<int>(height)};
  job->pipeline.emplace(source, imagepipeline::fitted(source, job->maxEdge));
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileLength = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &profileLength) != 0) {
    job->pipeline->setProfile({profile, profileLength});
  }
  // Interlaced rows arrive in several passes over the whole image.
  if (job->interlaced) job->image.assign(job->rowBytes * height, 0);
}

void onRow(png_structp png, png_bytep row, png_uint_32 number, int) {
  auto* job = static_cast<PngJob*>(png_get_progressive_ptr(png));
  if (!job->pipeline || number >= static_cast<png_uint_32>(job->height)) return;
  if (job->interlaced) {
    png_progressive_combine_row(png, job->image.data() + job->rowBytes * number, row);
  } else if (row != nullptr) {
    job->pipeline->pushRow(row);
  }
}

void runPng(png_structp png, png_infop info, std::span<const std::uint8_t> bytes, PngJob& job) {
  if (setjmp(png_jmpbuf(png))) return;
  png_set_user_limits(png, ImageDecoder::maxDimension, ImageDecoder::maxDimension);
  png_set_progressive_read_fn(png, &job, onInfo, onRow, nullptr);
  png_process_data(png, info, const_cast<png_bytep>(bytes.data()), bytes.size());
}

// The IHDR chunk must come first; its size is checked before libpng sees the file.
bool headerTooLarge(std::span<const std::uint8_t> b) {
  if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return false;
  const auto be32 = [&](std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 |
           b[at + 3];
  };
  const std::uint32_t w = be32(16), h = be32(20);
  return w > 0 && h > 0 && !acceptableSize(w, h, ImageDecoder::maxStreamedPixels);
}

}  // namespace

// The data of the first chunk of this type before the image data. libpng's
// progressive reader passes eXIf over, so the chunk list is walked here.
std::span<const std::uint8_t> pngChunkBeforeImage(std::span<const std::uint8_t> b, const char* type) {
  std::size_t at = 8;
  while (b.size() >= 8 && at <= b.size() - 8) {
    const std::uint32_t length = std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
                                 std::uint32_t{b[at + 2]} << 8 | b[at + 3];
    const std::uint8_t* name = b.data() + at + 4;
    if (std::memcmp(name, "IDAT", 4) == 0 || std::memcmp(name, "IEND", 4) == 0) break;
    if (length > b.size() - at - 8) break;
    if (std::memcmp(name, type, 4) == 0) return b.subspan(at + 8, length);
    if (b.size() - at - 8 - length < 4) break;
    at += 12 + std::size_t{length};
  }
  return {};
}

Result<CairoSurface> decodePng(std::span<const std::uint8_t> bytes, int maxEdge) {
  if (headerTooLarge(bytes)) return failure(ImageDecoder::tooLarge);
  PngJob job;
  job.maxEdge = maxEdge;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  if (png == nullptr) return failure(ImageDecoder::outOfMemory);
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return failure(ImageDecoder::outOfMemory);
  }
  runPng(png, info, bytes, job);
  png_destroy_read_struct(&png, &info, nullptr);
  if (job.tooLarge) return failure(ImageDecoder::tooLarge);
  if (!job.pipeline) return failure(ImageDecoder::corrupt);
  if (job.interlaced) {
    // Whatever passes arrived give a coarser but complete picture.
    for (int y = 0; y < job.height; ++y) job.pipeline->pushRow(job.image.data() + job.rowBytes * y);
  }
  if (job.pipeline->rowsPushed() == 0) return failure(ImageDecoder::corrupt);
  const auto exifData = pngChunkBeforeImage(bytes, "eXIf");
  return job.pipeline->finish(exifData.empty() ? 1 : exif::orientation(exifData));
}

}  // namespace zorla::imageformats
