// libpng and libjpeg report errors by longjmp. Each codec runs in its own
// function whose frame holds nothing with a destructor; what it fills lives
// in a job the caller owns and frees once the codec's state is destroyed.
#include "main/selftest/SmokeImage.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

#include "projectmodel/render/JpegGuard.h"

namespace zorla {

namespace {

bool withinBounds(std::uint64_t width, std::uint64_t height, std::uint64_t rowBytes) {
  return width >= 1 && height >= 1 && width <= kSmokeImageMaxSide && height <= kSmokeImageMaxSide &&
         rowBytes <= kSmokeImageMaxBytes / height;
}

// Rows are added as they decode, so a short file that claims a large image
// fails before much is allocated.
std::uint8_t* nextRow(SmokeImage& image, std::size_t row) {
  image.pixels.resize((row + 1) * image.bytesPerRow);
  return image.pixels.data() + row * image.bytesPerRow;
}

constexpr png_alloc_size_t kMaxChunkBytes = 16 << 20;

struct PngJob {
  std::span<const std::uint8_t> input;
  std::size_t at = 0;
  SmokeImage image;
  std::vector<png_bytep> rows;
  bool done = false;
};

[[noreturn]] void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (length > job->input.size() - job->at) png_error(png, "truncated");
  std::memcpy(out, job->input.data() + job->at, length);
  job->at += length;
}

void runPng(png_structp png, png_infop info, PngJob& job) {
  if (setjmp(png_jmpbuf(png))) return;
  png_set_user_limits(png, kSmokeImageMaxSide, kSmokeImageMaxSide);
  // Caps what a compressed chunk (a profile, text) may inflate to.
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_read_fn(png, &job, pngRead);
  png_read_info(png, info);

  const int colorType = png_get_color_type(png, info);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    // Palette entries become RGB, and their transparency (tRNS) alpha.
    png_set_palette_to_rgb(png);
  } else if (png_get_bit_depth(png, info) < 8) {
    png_set_expand_gray_1_2_4_to_8(png);
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);

  auto layout = smokeImageLayout(png_get_image_width(png, info), png_get_image_height(png, info),
                                 png_get_bit_depth(png, info), png_get_channels(png, info), png_get_rowbytes(png, info));
  if (!layout) return;
  SmokeImage& image = job.image;
  image = std::move(*layout);

  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileLength = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &profileLength) != 0 && profile) {
    image.iccProfile.assign(profile, profile + profileLength);
  }

  const auto height = static_cast<std::size_t>(image.height);
  if (passes == 1) {
    for (std::size_t y = 0; y < height; ++y) png_read_row(png, nextRow(image, y), nullptr);
  } else {
    // Every pass visits the whole image, which must be there from the start.
    image.pixels.assign(image.bytesPerRow * height, 0);
    job.rows.resize(height);
    for (std::size_t y = 0; y < height; ++y) job.rows[y] = image.pixels.data() + y * image.bytesPerRow;
    png_read_image(png, job.rows.data());
  }
  png_read_end(png, nullptr);
  job.done = true;
}

// libpng 1.6.39 allocates a text chunk's declared length before reading
// it, so a few bytes could ask for gigabytes: every chunk must lie within the
// file before libpng sees it.
bool chunksFit(std::span<const std::uint8_t> b) {
  std::size_t at = 8;
  while (b.size() - at >= 12) {
    const std::size_t length = std::size_t{b[at]} << 24 | std::size_t{b[at + 1]} << 16 |
                               std::size_t{b[at + 2]} << 8 | b[at + 3];
    if (length > b.size() - at - 12) return false;
    if (std::memcmp(b.data() + at + 4, "IEND", 4) == 0) return true;
    at += 12 + length;
  }
  return false;
}

std::optional<SmokeImage> decodePng(std::span<const std::uint8_t> bytes) {
  if (!chunksFit(bytes)) return std::nullopt;
  PngJob job;
  job.input = bytes;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return std::nullopt;
  }
  runPng(png, info, job);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!job.done) return std::nullopt;
  return std::move(job.image);
}

struct JpegJob {
  std::span<const std::uint8_t> input;
  SmokeImage image;
  bool done = false;
};

void runJpeg(jpeg_decompress_struct& cinfo, jpegguard::Guard& guard, JpegJob& job) {
  if (setjmp(guard.jump)) return;
  jpeg_create_decompress(&cinfo);
  jpegguard::watch(cinfo, guard);
  jpeg_mem_src(&cinfo, job.input.data(), static_cast<unsigned long>(job.input.size()));
  jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xffff);
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return;

  // Gray stays gray and CMYK stays CMYK; YCbCr comes out as RGB, which is
  // what the file means by its samples.
  int channels = 3;
  cinfo.out_color_space = JCS_RGB;
  if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
    channels = 1;
    cinfo.out_color_space = JCS_GRAYSCALE;
  } else if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    channels = 4;
    cinfo.out_color_space = JCS_CMYK;
  }
  if (!withinBounds(cinfo.image_width, cinfo.image_height, std::uint64_t{cinfo.image_width} * channels)) return;
  jpeg_start_decompress(&cinfo);
  // A progressive file has been read whole by now.
  if (cinfo.output_components != channels || cinfo.err->num_warnings != 0) return;
  auto layout = smokeImageLayout(cinfo.output_width, cinfo.output_height, 8, channels,
                                 std::uint64_t{cinfo.output_width} * channels);
  if (!layout) return;
  SmokeImage& image = job.image;
  image = std::move(*layout);

  JOCTET* profile = nullptr;
  unsigned int profileLength = 0;
  if (jpeg_read_icc_profile(&cinfo, &profile, &profileLength) && profile) {
    image.iccProfile.assign(profile, profile + profileLength);
  }
  std::free(profile);

  // A file that ends early or holds damaged data only warns, and libjpeg
  // makes up the rows it lacks: a few bytes that claim a large image would
  // be decoded whole before failing, so the first warning ends it.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row[1] = {nextRow(image, cinfo.output_scanline)};
    if (jpeg_read_scanlines(&cinfo, row, 1) != 1 || cinfo.err->num_warnings != 0) return;
  }
  jpeg_finish_decompress(&cinfo);
  job.done = cinfo.err->num_warnings == 0;
}

std::optional<SmokeImage> decodeJpeg(std::span<const std::uint8_t> bytes) {
  JpegJob job;
  job.input = bytes;
  jpeg_decompress_struct cinfo{};
  jpegguard::Guard guard{};
  jpegguard::prepare(cinfo, guard);
  runJpeg(cinfo, guard, job);
  jpeg_destroy_decompress(&cinfo);
  if (!job.done) return std::nullopt;
  return std::move(job.image);
}

}  // namespace

std::optional<SmokeImage> smokeImageLayout(std::uint64_t width, std::uint64_t height, int bitDepth, int channels,
                                           std::uint64_t bytesPerRow) {
  if ((bitDepth != 8 && bitDepth != 16) || channels < 1 || channels > 4) return std::nullopt;
  // Both sides are small once the width is in bounds, so neither overflows.
  if (!withinBounds(width, height, bytesPerRow) || bytesPerRow * 8 != width * std::uint64_t(bitDepth * channels)) {
    return std::nullopt;
  }
  SmokeImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.bitDepth = bitDepth;
  image.channels = channels;
  image.bitsPerPixel = bitDepth * channels;
  image.bytesPerRow = static_cast<std::size_t>(bytesPerRow);
  return image;
}

std::optional<SmokeImage> decodeSmokeImage(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() >= sizeof kPng && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0) return decodePng(bytes);
  if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) return decodeJpeg(bytes);
  return std::nullopt;
}

Result<std::array<int, 3>> sampleSmokeImage(const SmokeImage& image, int x, int y) {
  if (image.bitDepth != 8) return Error::own("8-bit image data expected", 1);
  const std::string point = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
    return Error::own(point + " outside " + std::to_string(image.width) + "×" + std::to_string(image.height) + " image",
                      2);
  }
  const std::size_t at = std::size_t(y) * image.bytesPerRow + std::size_t(x) * std::size_t(image.bitsPerPixel) / 8;
  // The last pixel of a gray image has no three bytes to give.
  if (at > image.pixels.size() || image.pixels.size() - at < 3) {
    return Error::own(point + " is too close to the end of the image data", 3);
  }
  return std::array<int, 3>{image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
}

}  // namespace zorla
