/*
 * Builds complete image files in memory with the real codec libraries and returns their bytes in a
 * std::string. Pixel lists are made first, then handed to an encoder with options for metadata and
 * storage; EXIF data and the ICC profile are built separately and passed in through those options.
 * Buffers that a C library allocates are copied into the result and then released with that
 * library's matching call. The last helper turns the string into the byte view that decoders take.
 */
#pragma once
// Encoders that make small test images in memory, so the decoder tests need
// no binary files. Pixels are given as 0xRRGGBBAA, row by row.
#include <cstdio>  // before jpeglib.h
#include <gif_lib.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <libheif/heif.h>
#include <png.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace zorla::imagefixtures {

using Pixels = std::vector<std::uint32_t>;

// The casts come before the multiplication because the product of two ints can overflow: 50000 *
// 50000 is more than an int holds.
inline Pixels solid(int w, int h, std::uint32_t rgba) {
  return Pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), rgba);
}

// Calls f once per pixel, left to right and top to bottom. A generator that carries state, such as
// a random sequence, depends on this order.
inline Pixels generate(int w, int h, const std::function<std::uint32_t(int, int)>& f) {
  Pixels p;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) p.push_back(f(x, y));
  }
  return p;
}

// Shifting makes the order R, G, B, A on any machine: 0x80402010 becomes 80 40 20 10. Copying the
// integers' memory would reverse it on a little-endian one.
inline std::vector<std::uint8_t> bytesOf(const Pixels& p) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t v : p) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

// TIFF-structured EXIF data holding only the orientation tag.
inline std::string exifOrientation(int orientation, bool bigEndian = false) {
  // Byte order mark, the number 42, and the offset 8 of the directory that follows at once. The
  // explicit length keeps the zero bytes.
  std::string d = bigEndian ? std::string("MM\0\x2a\0\0\0\x08", 8) : std::string("II\x2a\0\x08\0\0\0", 8);
  const auto u16 = [&](int v) {
    if (bigEndian) {
      d += static_cast<char>(v >> 8);
      d += static_cast<char>(v & 0xff);
    } else {
      d += static_cast<char>(v & 0xff);
      d += static_cast<char>(v >> 8);
    }
  };
  // Takes values below 65536, since the high half is written as zero. That is enough for the
  // counts and offsets used here.
  const auto u32 = [&](int v) {
    if (bigEndian) {
      u16(0);
      u16(v);
    } else {
      u16(v);
      u16(0);
    }
  };
  u16(1);       // one entry
  u16(0x0112);  // orientation
  u16(3);       // SHORT
  u32(1);       // one value
  // A SHORT fills the first two bytes of the four byte value field in either byte order, with
  // padding after it: 6 in big-endian is 00 06 00 00. Writing it with u32 would give 00 00 00 06,
  // which a reader takes as 0.
  u16(orientation);
  u16(0);
  u32(0);  // no next IFD
  return d;
}

struct PngOptions {
  // Bare TIFF data without the "Exif" prefix, as PNG's eXIf chunk wants it. Empty leaves the chunk
  // out, and the same goes for icc.
  std::string exif;
  std::vector<std::uint8_t> icc;
  bool interlaced = false;
};

// Rows as PNG stores them, for any colour type and depth; a palette image
// takes its palette and, optionally, the palette's alpha (tRNS).
struct PngRaw {
  int colorType = PNG_COLOR_TYPE_RGBA;
  int bitDepth = 8;
  // Must hold h rows of the length libpng computes, each padded to a whole byte: ten pixels at 1
  // bit take 2 bytes.
  std::vector<std::uint8_t> rows;
  std::vector<png_color> palette;
  // One alpha per palette entry from index 0. The list may be shorter than the palette; the
  // remaining entries are opaque.
  std::vector<std::uint8_t> paletteAlpha;
};

inline std::string pngRaw(int w, int h, const PngRaw& raw, const PngOptions& options = {}) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The address of out travels as libpng's io pointer, because the callback is a plain function
  // pointer and can't capture it.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
      },
      nullptr);
  // Fast and plain: some fixtures are hundreds of megabytes of zeros.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), raw.bitDepth, raw.colorType,
               options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The optional chunks have to be set after IHDR and before png_write_info, which writes what
  // comes ahead of the pixel data. The palette goes first because its alpha refers to it.
  if (!raw.palette.empty()) png_set_PLTE(png, info, raw.palette.data(), static_cast<int>(raw.palette.size()));
  if (!raw.paletteAlpha.empty()) {
    png_set_tRNS(png, info, raw.paletteAlpha.data(), static_cast<int>(raw.paletteAlpha.size()), nullptr);
  }
  if (!options.icc.empty()) {
    png_set_iCCP(png, info, "test", PNG_COMPRESSION_TYPE_BASE, options.icc.data(),
                 static_cast<png_uint_32>(options.icc.size()));
  }
  if (!options.exif.empty()) {
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(options.exif.size()),
                   reinterpret_cast<png_bytep>(const_cast<char*>(options.exif.data())));
  }
  png_write_info(png, info);
  // libpng derives the row length from width, colour type and depth, so it is known once IHDR is
  // set: 3 RGBA pixels at 8 bits give 12 bytes.
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  // png_write_image needs pointers to all rows at once: for an interlaced image it goes over them
  // in seven passes.
  std::vector<png_bytep> rows;
  for (int y = 0; y < h; ++y) rows.push_back(const_cast<png_bytep>(raw.rows.data()) + static_cast<std::size_t>(y) * rowBytes);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

inline std::string png(int w, int h, const Pixels& pixels, const PngOptions& options = {}) {
  // The palette and its alpha stay empty, so neither chunk is written.
  return pngRaw(w, h, {PNG_COLOR_TYPE_RGBA, 8, bytesOf(pixels)}, options);
}

struct JpegOptions {
  std::string exif;
  bool cmyk = false;  // pixels then hold C, M, Y, K bytes, stored inverted as Adobe does
  bool progressive = false;
  int quality = 95;
  bool gray = false;  // one component: the pixels' red byte
  std::vector<std::uint8_t> icc;
};

inline std::string jpeg(int w, int h, const Pixels& pixels, const JpegOptions& options = {}) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  // The error manager must be in place before jpeg_create_compress, which may already report
  // through it.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows the buffer itself; the pointer and size are final only after
  // jpeg_finish_compress.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  // cmyk takes precedence over gray when both are set, here and in the colour space, so the two
  // lines must agree.
  cinfo.input_components = options.cmyk ? 4 : options.gray ? 1 : 3;
  cinfo.in_color_space = options.cmyk ? JCS_CMYK : options.gray ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on the input colour space, so that is set first. Quality and progression
  // come afterwards, or the defaults would overwrite them.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  if (options.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // Extra markers may be written only between jpeg_start_compress and the first scanline.
  if (!options.icc.empty()) {
    jpeg_write_icc_profile(&cinfo, options.icc.data(), static_cast<unsigned>(options.icc.size()));
  }
  if (!options.exif.empty()) {
    // JPEG carries EXIF in an APP1 marker that begins with this six byte prefix, which
    // exifOrientation leaves out.
    const std::string app1 = std::string("Exif\0\0", 6) + options.exif;
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.data()),
                      static_cast<unsigned>(app1.size()));
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * cinfo.input_components);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = pixels[static_cast<std::size_t>(y) * w + x];
      for (int c = 0; c < cinfo.input_components; ++c) {
        // Component c is taken from the top byte down: for 0x3060c0ff, c = 0 gives 0x30 and c = 2
        // gives 0xc0. Grey stops after the first, and CMYK also takes the last byte as K.
        row[static_cast<std::size_t>(x) * cinfo.input_components + c] =
            static_cast<std::uint8_t>(v >> (24 - 8 * c));
      }
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string out(reinterpret_cast<char*>(buffer), size);
  // libjpeg got the buffer from malloc, and jpeg_destroy_compress doesn't release it.
  std::free(buffer);
  return out;
}

// A GIF of palette indices with an optional transparent index.
inline std::string gif(int w, int h, const std::vector<std::uint32_t>& paletteRgb,
                       const std::vector<std::uint8_t>& indices, int transparentIndex = -1,
                       bool interlaced = false) {
  std::string out;
  int error = 0;
  // giflib hands the address of out back through UserData. The callback must return the number of
  // bytes it took, or giflib treats the write as failed.
  GifFileType* g = EGifOpen(
      &out,
      [](GifFileType* f, const GifByteType* data, int n) {
        static_cast<std::string*>(f->UserData)->append(reinterpret_cast<const char*>(data),
                                                       static_cast<std::size_t>(n));
        return n;
      },
      &error);
  // A GIF colour table has a power of two entries, at least 2, so three colours need a table of 4.
  int colours = 2;
  while (colours < static_cast<int>(paletteRgb.size())) colours *= 2;
  ColorMapObject* map = GifMakeMapObject(colours, nullptr);
  for (std::size_t i = 0; i < paletteRgb.size(); ++i) {
    map->Colors[i] = {static_cast<GifByteType>(paletteRgb[i] >> 16),
                      static_cast<GifByteType>(paletteRgb[i] >> 8),
                      static_cast<GifByteType>(paletteRgb[i])};
  }
  // The extension for transparency belongs to GIF89a. The version must be chosen before the screen
  // descriptor, because the signature is written with it.
  EGifSetGifVersion(g, true);
  EGifPutScreenDesc(g, w, h, 8, 0, map);
  if (transparentIndex >= 0) {
    // Bit 0 of the first byte turns transparency on, the next two are a zero delay, and the last
    // is the index. The block applies to the image that follows, so it goes before the image
    // descriptor.
    const GifByteType gce[4] = {1, 0, 0, static_cast<GifByteType>(transparentIndex)};
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, gce);
  }
  EGifPutImageDesc(g, 0, 0, w, h, interlaced, nullptr);
  std::vector<GifPixelType> line(static_cast<std::size_t>(w));
  // giflib writes lines in the order it gets them, so an interlaced file needs the order worked
  // out here. Ten rows go out as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
  std::vector<int> order;
  if (interlaced) {
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p) {
      for (int y = start[p]; y < h; y += step[p]) order.push_back(y);
    }
  } else {
    for (int y = 0; y < h; ++y) order.push_back(y);
  }
  for (int y : order) {
    // EGifPutLine takes a writable line, so the row is copied out of the const indices first.
    std::memcpy(line.data(), &indices[static_cast<std::size_t>(y) * w], static_cast<std::size_t>(w));
    EGifPutLine(g, line.data(), w);
  }
  // Closing writes the end of the file, so out is complete only from here on. giflib works with
  // its own copy of the map, which leaves this one to be freed separately.
  EGifCloseFile(g, &error);
  GifFreeMapObject(map);
  return out;
}

// Visible pixels survive exactly, but this simple call may change the colour under alpha 0, so
// check just the alpha there.
inline std::string webpLossless(int w, int h, const Pixels& pixels) {
  const auto bytes = bytesOf(pixels);
  std::uint8_t* out = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(bytes.data(), w, h, w * 4, &out);
  std::string result(reinterpret_cast<char*>(out), size);
  WebPFree(out);
  return result;
}

// Quality 95 keeps the loss small, yet colours still need a tolerance when compared.
inline std::string webpLossy(int w, int h, const Pixels& pixels) {
  const auto bytes = bytesOf(pixels);
  std::uint8_t* out = nullptr;
  const std::size_t size = WebPEncodeRGBA(bytes.data(), w, h, w * 4, 95, &out);
  std::string result(reinterpret_cast<char*>(out), size);
  WebPFree(out);
  return result;
}

// A HEIF-family still through libheif's encoder for `compression`, or nothing
// when this libheif has none.
inline std::string heifStill(int w, int h, std::uint32_t rgba, heif_compression_format compression) {
  heif_init(nullptr);
  // Returns before anything is allocated, so there is nothing to release on this path.
  if (!heif_have_encoder_for_format(compression)) return {};
  heif_context* ctx = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_context_get_encoder_for_format(ctx, compression, &encoder);
  heif_encoder_set_lossy_quality(encoder, 90);
  heif_image* image = nullptr;
  heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &image);
  heif_image_add_plane(image, heif_channel_interleaved, w, h, 8);
  // libheif may pad its rows, so a row starts at y * stride, which can be more than y * w * 4.
  int stride = 0;
  std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = plane + y * stride + x * 4;
      p[0] = static_cast<std::uint8_t>(rgba >> 24);
      p[1] = static_cast<std::uint8_t>(rgba >> 16);
      p[2] = static_cast<std::uint8_t>(rgba >> 8);
      p[3] = static_cast<std::uint8_t>(rgba);
    }
  }
  // Encoding adds the finished image to the context, so the encoder and the source image can go
  // before the file is written.
  heif_context_encode_image(ctx, image, encoder, nullptr, nullptr);
  heif_encoder_release(encoder);
  heif_image_release(image);
  // libheif wants a plain function, so the target string comes in through userdata.
  struct Sink {
    static heif_error write(heif_context*, const void* data, size_t size, void* userdata) {
      static_cast<std::string*>(userdata)->append(static_cast<const char*>(data), size);
      return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
    }
  };
  std::string out;
  heif_writer writer{1, Sink::write};
  heif_context_write(ctx, &writer, &out);
  heif_context_free(ctx);
  return out;
}

// An AVIF still, or nothing. AVIF shares the HEIF container and decoding path with HEIC.
inline std::string avif(int w, int h, std::uint32_t rgba) { return heifStill(w, h, rgba, heif_compression_AV1); }
// A HEIC still (HEVC), or nothing.
inline std::string heic(int w, int h, std::uint32_t rgba) { return heifStill(w, h, rgba, heif_compression_HEVC); }

// An RGB ICC profile with sRGB primaries but a linear tone curve, so a stored
// 50% grey is much lighter once converted to sRGB.
inline std::vector<std::uint8_t> linearRgbProfile() {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  // One curve serves all three channels, which is why it is freed once.
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsUInt32Number size = 0;
  // The first call, with no buffer, just reports the size; the second fills the vector.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> out(size);
  cmsSaveProfileToMem(profile, out.data(), &size);
  cmsCloseProfile(profile);
  cmsFreeToneCurve(linear);
  return out;
}

// A view, not a copy: s must outlive it. A temporary string is fine within the same full
// expression, as in a direct call argument.
inline std::span<const std::uint8_t> span(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace zorla::imagefixtures
