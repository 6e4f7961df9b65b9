// PNG through libpng. libpng reports errors by longjmp; the jump lands in
// runPng, whose only state lives in the PngJob the caller owns, and it never
// jumps over a C++ object with a destructor.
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
  std::span<const std::uint8_t> data;
  std::size_t pos = 0;
  int maxEdge = 0;
  std::optional<RowPipeline> pipeline;
  std::vector<std::uint8_t> buffer;
  int orientation = 1;
  bool tooLarge = false;
};

void readData(png_structp png, png_bytep out, png_size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (length > job->data.size() - job->pos) png_error(png, "truncated");
  std::memcpy(out, job->data.data() + job->pos, length);
  job->pos += length;
}

[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

void runPng(png_structp png, png_infop info, PngJob& job) {
  if (setjmp(png_jmpbuf(png))) return;

  png_set_user_limits(png, ImageDecoder::maxDimension, ImageDecoder::maxDimension);
  png_set_read_fn(png, &job, readData);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int interlace = png_get_interlace_type(png, info);
  const std::uint64_t limit = interlace == PNG_INTERLACE_NONE ? ImageDecoder::maxStreamedPixels
                                                              : ImageDecoder::maxBufferedPixels;
  if (!acceptableSize(width, height, limit)) {
    job.tooLarge = true;
    return;
  }

  // Everything becomes 8-bit RGBA.
  const int colorType = png_get_color_type(png, info);
  png_set_expand(png);
  png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t{width} * 4) return;

  const Size source{static_cast<int>(width), static_cast<int>(height)};
  job.pipeline.emplace(source, imagepipeline::fitted(source, job.maxEdge));
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileLength = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &profileLength) != 0) {
    job.pipeline->setProfile({profile, profileLength});
  }
  png_uint_32 exifLength = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(png, info, &exifLength, &exif) != 0) {
    job.orientation = exif::orientation({exif, exifLength});
  }

  const std::size_t rowBytes = std::size_t{width} * 4;
  if (passes == 1) {
    job.buffer.resize(rowBytes);
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, job.buffer.data(), nullptr);
      job.pipeline->pushRow(job.buffer.data());
    }
  } else {
    // Interlaced rows arrive in several passes over the whole image.
    job.buffer.assign(rowBytes * height, 0);
    for (int pass = 0; pass < passes; ++pass) {
      for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, job.buffer.data() + rowBytes * y, nullptr);
      }
    }
    for (png_uint_32 y = 0; y < height; ++y) job.pipeline->pushRow(job.buffer.data() + rowBytes * y);
  }
}

}  // namespace

Result<CairoSurface> decodePng(std::span<const std::uint8_t> bytes, int maxEdge) {
  PngJob job;
  job.data = bytes;
  job.maxEdge = maxEdge;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  if (png == nullptr) return failure(ImageDecoder::outOfMemory);
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return failure(ImageDecoder::outOfMemory);
  }
  runPng(png, info, job);
  png_destroy_read_struct(&png, &info, nullptr);
  if (job.tooLarge) return failure(ImageDecoder::tooLarge);
  if (!job.pipeline || job.pipeline->rowsPushed() == 0) return failure(ImageDecoder::corrupt);
  return job.pipeline->finish(job.orientation);
}

}  // namespace zorla::imageformats
