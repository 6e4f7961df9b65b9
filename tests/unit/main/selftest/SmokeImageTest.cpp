// The self-tests' image reader keeps what the file stores: channels, depth,
// unpremultiplied colour and the embedded profile. The files are encoded here
// with libpng and libjpeg, so every expected byte is known.
#include "main/selftest/SmokeImage.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdio>  // jpeglib.h needs FILE first
#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace zorla {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct PngSpec {
  int width = 0;
  int height = 0;
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  // Packed rows as PNG stores them.
  Bytes rows;
  std::vector<png_color> palette;
  Bytes paletteAlpha;
  Bytes icc;
  bool interlaced = false;
};

Bytes encodePng(const PngSpec& s) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    ADD_FAILURE() << "libpng could not encode the fixture";
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + length);
      },
      nullptr);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), s.bitDepth,
               s.colorType, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
  if (!s.paletteAlpha.empty()) {
    png_set_tRNS(png, info, s.paletteAlpha.data(), static_cast<int>(s.paletteAlpha.size()), nullptr);
  }
  if (!s.icc.empty()) {
    png_set_iCCP(png, info, "profile", PNG_COMPRESSION_TYPE_BASE, s.icc.data(), static_cast<png_uint_32>(s.icc.size()));
  }
  png_write_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<png_bytep> rows;
  for (int y = 0; y < s.height; ++y) rows.push_back(const_cast<png_bytep>(s.rows.data()) + y * rowBytes);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes encodeJpeg(int width, int height, bool gray, const Bytes& samples, const Bytes& icc = {}) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = gray ? 1 : 3;
  cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  if (!icc.empty()) jpeg_write_icc_profile(&cinfo, icc.data(), static_cast<unsigned>(icc.size()));
  const std::size_t stride = std::size_t(width) * cinfo.input_components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row[1] = {const_cast<JSAMPROW>(samples.data()) + cinfo.next_scanline * stride};
    jpeg_write_scanlines(&cinfo, row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

Bytes srgbProfile() {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  Bytes out(size);
  cmsSaveProfileToMem(profile, out.data(), &size);
  cmsCloseProfile(profile);
  return out;
}

// 3 by 2 RGBA: the colour (204, 51, 102) at half alpha, then opaque pixels
// whose bytes all differ, so a wrong offset reads a wrong value.
PngSpec rgbaFixture() {
  return {3, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8,
          {204, 51, 102, 128, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255, 13, 14, 15, 255}};
}

TEST(SmokeImageTest, pngsKeepTheirStoredChannelsAndBytes) {
  const Bytes icc = srgbProfile();
  PngSpec rgb{3, 2, PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
  PngSpec withProfile = rgb;
  withProfile.icc = icc;
  PngSpec interlaced = rgbaFixture();
  interlaced.interlaced = true;
  PngSpec palette{2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {{9, 8, 7}, {200, 100, 50}}};
  PngSpec paletteAlpha = palette;
  paletteAlpha.paletteAlpha = {0, 77};

  struct Case {
    const char* name;
    PngSpec spec;
    int channels;
    int bitDepth;
    Bytes pixels;
    Bytes icc;
  };
  const Case cases[] = {
      {"rgb", rgb, 3, 8, rgb.rows, {}},
      {"rgb with an iCCP profile", withProfile, 3, 8, rgb.rows, icc},
      {"rgba keeps its colour unpremultiplied", rgbaFixture(), 4, 8, rgbaFixture().rows, {}},
      {"interlaced rgba", interlaced, 4, 8, rgbaFixture().rows, {}},
      {"gray", {2, 2, PNG_COLOR_TYPE_GRAY, 8, {0, 60, 128, 255}}, 1, 8, {0, 60, 128, 255}, {}},
      {"gray and alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {90, 30}}, 2, 8, {90, 30}, {}},
      // Four 2-bit levels widen to 0, 85, 170, 255.
      {"2-bit gray", {4, 1, PNG_COLOR_TYPE_GRAY, 2, {0b00011011}}, 1, 8, {0, 85, 170, 255}, {}},
      {"palette", palette, 3, 8, {200, 100, 50, 9, 8, 7}, {}},
      {"palette with transparency", paletteAlpha, 4, 8, {200, 100, 50, 77, 9, 8, 7, 0}, {}},
      // 16-bit components stay big-endian.
      {"16-bit rgb", {1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc}}, 3, 16,
       {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = decodeSmokeImage(encodePng(c.spec));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, c.spec.width);
    EXPECT_EQ(image->height, c.spec.height);
    EXPECT_EQ(image->channels, c.channels);
    EXPECT_EQ(image->bitDepth, c.bitDepth);
    EXPECT_EQ(image->bitsPerPixel, c.channels * c.bitDepth);
    EXPECT_EQ(image->bytesPerRow, std::size_t(c.spec.width * c.channels * c.bitDepth / 8));
    EXPECT_EQ(image->pixels, c.pixels);
    EXPECT_EQ(image->iccProfile, c.icc);
  }
}

TEST(SmokeImageTest, samplesReadTheStoredBytesOfOnePixel) {
  auto image = decodeSmokeImage(encodePng(rgbaFixture()));
  ASSERT_TRUE(image);
  struct Case {
    int x, y;
    std::array<int, 3> rgb;
  };
  for (const Case c : {Case{0, 0, {204, 51, 102}}, Case{2, 0, {4, 5, 6}}, Case{0, 1, {7, 8, 9}},
                       Case{2, 1, {13, 14, 15}}}) {
    auto sampled = sampleSmokeImage(*image, c.x, c.y);
    ASSERT_TRUE(sampled) << c.x << "," << c.y;
    EXPECT_EQ(*sampled, c.rgb) << c.x << "," << c.y;
  }
}

TEST(SmokeImageTest, samplesOutsideTheImageOrOfWideComponentsFail) {
  auto image = decodeSmokeImage(encodePng(rgbaFixture()));
  ASSERT_TRUE(image);
  struct Case {
    int x, y;
    const char* message;
  };
  for (const Case c : {Case{50, 50, "pixel (50, 50) outside 3×2 image"}, Case{3, 0, "pixel (3, 0) outside 3×2 image"},
                       Case{0, 2, "pixel (0, 2) outside 3×2 image"}, Case{-1, 0, "pixel (-1, 0) outside 3×2 image"},
                       Case{0, -1, "pixel (0, -1) outside 3×2 image"}}) {
    auto sampled = sampleSmokeImage(*image, c.x, c.y);
    ASSERT_FALSE(sampled);
    EXPECT_EQ(sampled.error().domain, c.message);
  }

  auto wide = decodeSmokeImage(encodePng({1, 1, PNG_COLOR_TYPE_RGB, 16, {1, 2, 3, 4, 5, 6}}));
  ASSERT_TRUE(wide);
  auto sampled = sampleSmokeImage(*wide, 0, 0);
  ASSERT_FALSE(sampled);
  EXPECT_EQ(sampled.error().domain, "8-bit image data expected");

  // A gray pixel gives its byte and the next two; the last one has no next two.
  auto gray = decodeSmokeImage(encodePng({2, 2, PNG_COLOR_TYPE_GRAY, 8, {0, 60, 128, 255}}));
  ASSERT_TRUE(gray);
  ASSERT_TRUE(sampleSmokeImage(*gray, 0, 0));
  EXPECT_EQ(*sampleSmokeImage(*gray, 0, 0), (std::array<int, 3>{0, 60, 128}));
  EXPECT_FALSE(sampleSmokeImage(*gray, 1, 1));
}

TEST(SmokeImageTest, jpegsDecodeAsRgbOrGrayWithTheirProfile) {
  const Bytes icc = srgbProfile();
  Bytes rgb;
  for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), {200, 40, 90});
  auto color = decodeSmokeImage(encodeJpeg(16, 16, false, rgb, icc));
  ASSERT_TRUE(color);
  EXPECT_EQ(color->width, 16);
  EXPECT_EQ(color->channels, 3);
  EXPECT_EQ(color->bitDepth, 8);
  EXPECT_EQ(color->bytesPerRow, 48u);
  EXPECT_EQ(color->pixels.size(), 16u * 48u);
  EXPECT_EQ(color->iccProfile, icc);
  auto sampled = sampleSmokeImage(*color, 15, 15);
  ASSERT_TRUE(sampled);
  const std::array<int, 3> expected{200, 40, 90};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR((*sampled)[i], expected[i], 3) << i;

  auto gray = decodeSmokeImage(encodeJpeg(8, 4, true, Bytes(32, 120)));
  ASSERT_TRUE(gray);
  EXPECT_EQ(gray->channels, 1);
  EXPECT_EQ(gray->height, 4);
  EXPECT_TRUE(gray->iccProfile.empty());
  EXPECT_NEAR(gray->pixels[0], 120, 2);
}

TEST(SmokeImageTest, otherDataAndEveryTruncationGiveNothing) {
  for (const std::string& garbage : {std::string(), std::string("hello"), std::string("\x89PNG\r\n\x1a\n"),
                                    std::string("\xff\xd8\xff"), std::string("GIF89a\x01\x00\x01\x00")}) {
    EXPECT_FALSE(decodeSmokeImage({reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size()}));
  }
  Bytes rgb;
  for (int i = 0; i < 8 * 8; ++i) rgb.insert(rgb.end(), {uint8_t(i), 40, 90});
  for (const Bytes& file : {encodePng(rgbaFixture()), encodeJpeg(8, 8, false, rgb)}) {
    ASSERT_TRUE(decodeSmokeImage(file));
    for (std::size_t size = 0; size < file.size(); ++size) {
      EXPECT_FALSE(decodeSmokeImage({file.data(), size})) << "cut at " << size << " of " << file.size();
    }
  }
  // A damaged image data checksum.
  Bytes damaged = encodePng(rgbaFixture());
  damaged[damaged.size() - 13] ^= 0xff;
  EXPECT_FALSE(decodeSmokeImage(damaged));
}

TEST(SmokeImageTest, imagesPastTheBoundsAreRefused) {
  EXPECT_TRUE(decodeSmokeImage(encodePng({kSmokeImageMaxSide, 1, PNG_COLOR_TYPE_GRAY, 8, Bytes(kSmokeImageMaxSide)})));
  EXPECT_FALSE(
      decodeSmokeImage(encodePng({kSmokeImageMaxSide + 1, 1, PNG_COLOR_TYPE_GRAY, 8, Bytes(kSmokeImageMaxSide + 1)})));
  EXPECT_FALSE(
      decodeSmokeImage(encodePng({1, kSmokeImageMaxSide + 1, PNG_COLOR_TYPE_GRAY, 8, Bytes(kSmokeImageMaxSide + 1)})));
  // Within the sides but one row past the bytes: 16384 by 2049 at 8 bytes a pixel.
  const int side = kSmokeImageMaxSide;
  const int rows = static_cast<int>(kSmokeImageMaxBytes / (std::size_t(side) * 8)) + 1;
  EXPECT_FALSE(decodeSmokeImage(encodePng({side, rows, PNG_COLOR_TYPE_RGB_ALPHA, 16, Bytes(std::size_t(side) * 8 * rows)})));
}

}  // namespace
}  // namespace zorla
