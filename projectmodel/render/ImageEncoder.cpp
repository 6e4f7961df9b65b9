/*
 * Encodes straight-alpha RGBA pixels as PNG, JPEG or TIFF bytes in a string, and extracts such
 * pixels from a Cairo image surface. Each encoder checks its input with `valid` and then feeds
 * rows to its library. libpng and libjpeg report errors by longjmp, so their calls sit in runPng
 * and runJpeg, while the callers own the buffers and library structs and release them on both
 * outcomes. libtiff reports through return values and uses a TiffSink as its file. Rejected input
 * and library errors share one error code.
 */
#include "projectmodel/render/ImageEncoder.h"

#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "projectmodel/render/TiffMemory.h"

namespace zorla::ImageEncoder {

namespace {

Error failure() { return Error::own(errorDomain, 1); }

// The encoders compute row addresses from width and height alone, so the exact length match is
// what keeps them inside `pixels`. The product is formed in size_t, not int.
bool valid(const Rgba& image) {
  return image.width > 0 && image.height > 0 &&
         image.pixels.size() == std::size_t(image.width) * std::size_t(image.height) * 4;
}

// libpng requires that its error handler does not return; the jump lands at the setjmp in runPng.
[[noreturn]] void onPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onPngWarning(png_structp, png_const_charp) {}
void onPngWrite(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// Nothing to flush: onPngWrite appends directly to the string.
void onPngFlush(png_structp) {}

// libpng jumps back here on an error; nothing here has a destructor.
bool runPng(png_structp png, png_infop info, const Rgba& image, std::string* out, png_bytep* rows) {
  // Returns 0 when first called and 1 when onPngError jumps back, so it has to precede the calls
  // below that can fail.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, onPngWrite, onPngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows);
  // Writes header, rows and end in one call, which is why the rows are attached to `info` first.
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

// `base` must stay the first member: libjpeg knows only a pointer to it, and onJpegError casts
// that pointer back to reach `jump`.
struct JpegErrors {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};
[[noreturn]] void onJpegError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1); }
void onJpegMessage(j_common_ptr) {}

// libjpeg jumps back here on an error; nothing here has a destructor.
bool runJpeg(jpeg_compress_struct& cinfo, JpegErrors& errors, const Rgba& image, unsigned char** out,
             unsigned long* size, std::uint8_t* row) {
  // Set before jpeg_create_compress, which can itself report an error.
  if (setjmp(errors.jump)) return false;
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set earlier; the quality comes afterwards
  // because the defaults would overwrite it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // jpeg_write_scanlines advances next_scanline, which makes it both the loop counter and the
  // source row index.
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::uint8_t* from = image.pixels.data() + std::size_t(cinfo.next_scanline) * std::size_t(image.width) * 4;
    // Packs four bytes into three: pixel 2 copies bytes 8 to 10 to positions 6 to 8 and leaves
    // alpha byte 11 behind.
    for (int x = 0; x < image.width; ++x) std::memcpy(row + x * 3, from + x * 4, 3);
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  // Flushes the remaining data and stores the final buffer and length through `out` and `size`.
  jpeg_finish_compress(&cinfo);
  return true;
}

// A growable TIFF file in memory for libtiff's client procedures.
struct TiffSink {
  std::string bytes;
  std::uint64_t at = 0;

  static tmsize_t read(thandle_t self, void* into, tmsize_t size) noexcept {
    auto* s = static_cast<TiffSink*>(self);
    // Reading at or past the end yields 0 bytes; a read that crosses the end is shortened.
    if (size <= 0 || s->at >= s->bytes.size()) return 0;
    const auto n = std::min<std::uint64_t>(std::uint64_t(size), s->bytes.size() - s->at);
    std::memcpy(into, s->bytes.data() + s->at, n);
    s->at += n;
    return tmsize_t(n);
  }
  static tmsize_t write(thandle_t self, void* from, tmsize_t size) noexcept {
    auto* s = static_cast<TiffSink*>(self);
    if (size < 0) return 0;
    const auto n = std::uint64_t(size);
    // A seek may have left `at` beyond the end; resize fills the gap with zeros. With 8 bytes held
    // and `at` 10, writing 4 grows the string to 14 and zeroes bytes 8 and 9.
    if (s->bytes.size() < s->at + n) s->bytes.resize(s->at + n);
    std::memcpy(s->bytes.data() + s->at, from, n);
    s->at += n;
    return size;
  }
  static toff_t seek(thandle_t self, toff_t offset, int whence) noexcept {
    auto* s = static_cast<TiffSink*>(self);
    const std::uint64_t base = whence == SEEK_CUR ? s->at : whence == SEEK_END ? s->bytes.size() : 0;
    // Only moves the position; the string grows on the next write.
    s->at = base + offset;
    return s->at;
  }
  // The sink belongs to `tiff`, so its bytes outlive TIFFClose.
  static int close(thandle_t) noexcept { return 0; }
  static toff_t size(thandle_t self) noexcept { return static_cast<TiffSink*>(self)->bytes.size(); }
  // 0 means that mapping is unavailable, so libtiff uses the read and seek procedures.
  static int map(thandle_t, void**, toff_t*) noexcept { return 0; }
  static void unmap(thandle_t, void*, toff_t) noexcept {}
};

}  // namespace

// Surfaces that are not ARGB32 images give an empty Rgba, which the encoders then reject through
// `valid`.
Rgba fromSurface(cairo_surface_t* surface) {
  Rgba out;
  if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
    return out;
  }
  // Completes pending drawing before the memory is read directly.
  cairo_surface_flush(surface);
  out.width = cairo_image_surface_get_width(surface);
  out.height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  out.pixels.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
  auto* to = out.pixels.data();
  for (int y = 0; y < out.height; ++y) {
    // Rows are located by the stride in bytes, which may exceed width × 4.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    for (int x = 0; x < out.width; ++x, to += 4) {
      const std::uint32_t p = row[x];
      const std::uint32_t a = p >> 24;
      // Rounded division by alpha: colour 64 at alpha 128 gives (64 × 255 + 64) / 128 = 128. Alpha
      // 0 yields 0 instead of dividing by zero.
      const auto un = [a](std::uint32_t c) { return a == 0 ? 0u : (c * 255 + a / 2) / a; };
      // The cap matters when a colour exceeds its alpha, which would otherwise overflow the byte.
      to[0] = std::uint8_t(std::min(255u, un(p >> 16 & 0xff)));
      to[1] = std::uint8_t(std::min(255u, un(p >> 8 & 0xff)));
      to[2] = std::uint8_t(std::min(255u, un(p & 0xff)));
      to[3] = std::uint8_t(a);
    }
  }
  return out;
}

Result<std::string> png(const Rgba& image) {
  if (!valid(image)) return failure();
  std::vector<png_bytep> rows(std::size_t(image.height));
  for (int y = 0; y < image.height; ++y) {
    // libpng takes non-const row pointers even for writing; the rows point into `image` and are
    // not copied here.
    rows[std::size_t(y)] = const_cast<png_bytep>(image.pixels.data() + std::size_t(y) * std::size_t(image.width) * 4);
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
  if (png == nullptr) return failure();
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return failure();
  }
  std::string out;
  const bool ok = runPng(png, info, image, &out, rows.data());
  png_destroy_write_struct(&png, &info);
  if (!ok) return failure();
  return out;
}

Result<std::string> jpeg(const Rgba& image) {
  if (!valid(image)) return failure();
  std::vector<std::uint8_t> row(std::size_t(image.width) * 3);
  jpeg_compress_struct cinfo{};
  JpegErrors errors{};
  // jpeg_std_error fills in every handler, so the two replacements must follow it. The default
  // error_exit would end the process.
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = onJpegError;
  errors.base.output_message = onJpegMessage;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const bool ok = runJpeg(cinfo, errors, image, &out, &size, row.data());
  // Works even if creation failed early, because `cinfo` starts zeroed.
  jpeg_destroy_compress(&cinfo);
  std::string bytes = ok && out ? std::string(reinterpret_cast<const char*>(out), size) : std::string();
  std::free(out);
  if (!ok) return failure();
  return bytes;
}

// The orientation is only recorded as a tag; the rows are written in the order given.
Result<std::string> tiff(const Rgba& image, int orientation) {
  if (!valid(image) || orientation < 1 || orientation > 8) return failure();
  silenceTiff();
  TiffSink sink;
  TIFF* tif = TIFFClientOpen("memory", "wm", &sink, &TiffSink::read, &TiffSink::write, &TiffSink::seek,
                             &TiffSink::close, &TiffSink::size, &TiffSink::map, &TiffSink::unmap);
  if (tif == nullptr) return failure();
  // Marks the fourth sample as straight alpha, matching Rgba; readers could otherwise not tell
  // what it means.
  const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(image.width)) &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(image.height)) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4) &&
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
            TIFFSetField(tif, TIFFTAG_ORIENTATION, std::uint16_t(orientation)) &&
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(image.height));
  for (int y = 0; ok && y < image.height; ++y) {
    auto* row = const_cast<std::uint8_t*>(image.pixels.data() + std::size_t(y) * std::size_t(image.width) * 4);
    ok = TIFFWriteScanline(tif, row, std::uint32_t(y), 0) == 1;
  }
  // TIFFClose returns nothing, so flushing first is how a failed write of the data or directory is
  // noticed.
  ok = ok && TIFFFlush(tif) == 1;
  // Closing still works through `sink`, so it must come before the bytes are moved out.
  TIFFClose(tif);
  if (!ok) return failure();
  return std::move(sink.bytes);
}

}  // namespace zorla::ImageEncoder
