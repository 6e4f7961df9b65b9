// The self-tests' image reader keeps what the file stores: channels, depth,
// unpremultiplied colour and the embedded profile. The files are encoded by
// the image fixtures from stored rows, so every expected byte is known.
#include "main/selftest/SmokeImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <lcms2.h>

#include "tests/unit/projectmodel/render/ImageFixtures.h"

namespace zorla {
namespace {

using Bytes = std::vector<std::uint8_t>;
using imagefixtures::PngRaw;

// A PNG of stored rows: width, height, colour type, depth, rows, and for a
// palette image its palette and the palette's alpha.
struct PngSpec {
  // The tests fill these fields by position, so their order matters: width, height, raw, then
  // options.
  int width = 0;
  int height = 0;
  PngRaw raw;
  imagefixtures::PngOptions options;
};

// The encoders return binary data in a string. Converting each char to an unsigned byte keeps its
// bits, so '\x89' becomes 0x89.
Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes encodePng(const PngSpec& s) { return bytes(imagefixtures::pngRaw(s.width, s.height, s.raw, s.options)); }

// Solid JPEGs of (r, g, b), or of gray r.
Bytes encodeJpeg(int width, int height, std::uint32_t rgb, imagefixtures::JpegOptions options = {}) {
  // Full quality keeps the JPEG loss within the small tolerances that the tests allow.
  options.quality = 100;
  // The fixture takes RGBA with alpha in the low byte, so 0xc8285a becomes 0xc8285aff, an opaque
  // colour.
  return bytes(imagefixtures::jpeg(width, height, imagefixtures::solid(width, height, rgb << 8 | 0xff), options));
}

Bytes srgbProfile() {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  // The first call only asks for the size; the buffer must have that size before the second call
  // fills it.
  cmsSaveProfileToMem(profile, nullptr, &size);
  Bytes out(size);
  cmsSaveProfileToMem(profile, out.data(), &size);
  cmsCloseProfile(profile);
  return out;
}

// 3 by 2 RGBA: the colour (204, 51, 102) at half alpha, then opaque pixels
// whose bytes all differ, so a wrong offset reads a wrong value.
PngSpec rgbaFixture() {
  // A row takes 3 * 4 = 12 bytes, so pixel (x, y) starts at byte y * 12 + x * 4. Pixel (2, 1)
  // starts at 20 and holds 13, 14, 15.
  return {3, 2,
          {PNG_COLOR_TYPE_RGB_ALPHA, 8,
           {204, 51, 102, 128, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255, 13, 14, 15, 255}}};
}

TEST(SmokeImageTest, pngsKeepTheirStoredChannelsAndBytes) {
  const Bytes icc = srgbProfile();
  PngSpec rgb{3, 2, {PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3, 4, 5, 6, 7, 8, 9}}};
  // The profile and interlace variants change only how the file is stored, so they must decode to
  // the same pixels as their plain counterparts.
  PngSpec withProfile = rgb;
  withProfile.options.icc = icc;
  PngSpec interlaced = rgbaFixture();
  interlaced.options.interlaced = true;
  // The row stores palette indexes 1 and 0, so the second entry (200, 100, 50) comes out first. An
  // image that ignored the indexes would show the colours in palette order.
  PngSpec palette{2, 1, {PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {{9, 8, 7}, {200, 100, 50}}}};
  PngSpec paletteAlpha = palette;
  // Alpha follows the palette index, not the pixel position: the first pixel uses entry 1 and gets
  // 77, the second uses entry 0 and gets 0. The decoded image then has four channels instead of
  // three.
  paletteAlpha.raw.paletteAlpha = {0, 77};

  struct Case {
    const char* name;
    PngSpec spec;
    int channels;
    int bitDepth;
    Bytes pixels;
    Bytes icc;
  };
  const Case cases[] = {
      {"rgb", rgb, 3, 8, rgb.raw.rows, {}},
      {"rgb with an iCCP profile", withProfile, 3, 8, rgb.raw.rows, icc},
      {"rgba keeps its colour unpremultiplied", rgbaFixture(), 4, 8, rgbaFixture().raw.rows, {}},
      {"interlaced rgba", interlaced, 4, 8, rgbaFixture().raw.rows, {}},
      {"gray", {2, 2, {PNG_COLOR_TYPE_GRAY, 8, {0, 60, 128, 255}}}, 1, 8, {0, 60, 128, 255}, {}},
      {"gray and alpha", {1, 1, {PNG_COLOR_TYPE_GRAY_ALPHA, 8, {90, 30}}}, 2, 8, {90, 30}, {}},
      // Four 2-bit levels widen to 0, 85, 170, 255.
      {"2-bit gray", {4, 1, {PNG_COLOR_TYPE_GRAY, 2, {0b00011011}}}, 1, 8, {0, 85, 170, 255}, {}},
      {"palette", palette, 3, 8, {200, 100, 50, 9, 8, 7}, {}},
      {"palette with transparency", paletteAlpha, 4, 8, {200, 100, 50, 77, 9, 8, 7, 0}, {}},
      // 16-bit components stay big-endian.
      {"16-bit rgb", {1, 1, {PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc}}}, 3, 16,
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
    // Rows are packed without padding. One 16-bit RGB pixel takes 1 * 3 * 16 / 8 = 6 bytes.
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
  // The points cover both rows and both ends of a row, so swapped coordinates or a wrong row
  // stride would read another pixel's bytes.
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
  // Coordinates count from 0, so in a 3 by 2 image x = 3 and y = 2 are the first values outside.
  // Negative ones must be caught too, before they turn into an offset.
  for (const Case c : {Case{50, 50, "pixel (50, 50) outside 3×2 image"}, Case{3, 0, "pixel (3, 0) outside 3×2 image"},
                       Case{0, 2, "pixel (0, 2) outside 3×2 image"}, Case{-1, 0, "pixel (-1, 0) outside 3×2 image"},
                       Case{0, -1, "pixel (0, -1) outside 3×2 image"}}) {
    auto sampled = sampleSmokeImage(*image, c.x, c.y);
    ASSERT_FALSE(sampled);
    EXPECT_EQ(sampled.error().domain, c.message);
  }

  // Two bytes per component can't be returned as one byte each, so even the valid pixel (0, 0) is
  // refused.
  auto wide = decodeSmokeImage(encodePng({1, 1, {PNG_COLOR_TYPE_RGB, 16, {1, 2, 3, 4, 5, 6}}}));
  ASSERT_TRUE(wide);
  auto sampled = sampleSmokeImage(*wide, 0, 0);
  ASSERT_FALSE(sampled);
  EXPECT_EQ(sampled.error().domain, "8-bit image data expected");

  // A gray pixel gives its byte and the next two; the last one has no next two.
  auto gray = decodeSmokeImage(encodePng({2, 2, {PNG_COLOR_TYPE_GRAY, 8, {0, 60, 128, 255}}}));
  ASSERT_TRUE(gray);
  ASSERT_TRUE(sampleSmokeImage(*gray, 0, 0));
  EXPECT_EQ(*sampleSmokeImage(*gray, 0, 0), (std::array<int, 3>{0, 60, 128}));
  // Pixel (1, 1) is byte 1 * 2 + 1 = 3, the last of four, so a read of three bytes would run past
  // the end.
  EXPECT_FALSE(sampleSmokeImage(*gray, 1, 1));
}

TEST(SmokeImageTest, jpegsDecodeAsRgbOrGrayWithTheirProfile) {
  const Bytes icc = srgbProfile();
  auto color = decodeSmokeImage(encodeJpeg(16, 16, 0xc8285a, {.icc = icc}));
  ASSERT_TRUE(color);
  EXPECT_EQ(color->width, 16);
  EXPECT_EQ(color->channels, 3);
  EXPECT_EQ(color->bitDepth, 8);
  EXPECT_EQ(color->bytesPerRow, 48u);
  EXPECT_EQ(color->pixels.size(), 16u * 48u);
  EXPECT_EQ(color->iccProfile, icc);
  auto sampled = sampleSmokeImage(*color, 15, 15);
  ASSERT_TRUE(sampled);
  // These are the bytes of 0xc8285a. JPEG is lossy, so each channel may be off by up to 3.
  const std::array<int, 3> expected{200, 40, 90};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR((*sampled)[i], expected[i], 3) << i;

  // The gray value comes from the red byte: 0x78 is 120.
  auto gray = decodeSmokeImage(encodeJpeg(8, 4, 0x780000, {.gray = true}));
  ASSERT_TRUE(gray);
  EXPECT_EQ(gray->channels, 1);
  EXPECT_EQ(gray->height, 4);
  EXPECT_TRUE(gray->iccProfile.empty());
  EXPECT_NEAR(gray->pixels[0], 120, 2);
}

TEST(SmokeImageTest, otherDataAndEveryTruncationGiveNothing) {
  // The inputs include a bare PNG signature and the opening bytes of a JPEG, so recognising the
  // format is not enough to give an image.
  for (const std::string& garbage : {std::string(), std::string("hello"), std::string("\x89PNG\r\n\x1a\n"),
                                    std::string("\xff\xd8\xff"), std::string("GIF89a\x01\x00\x01\x00")}) {
    EXPECT_FALSE(decodeSmokeImage({reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size()}));
  }
  for (const Bytes& file : {encodePng(rgbaFixture()), encodeJpeg(8, 8, 0x10285a)}) {
    // The whole file must decode first; otherwise the failures in the loop would prove nothing.
    // The loop stops one byte short of it, so even losing the last byte counts as truncation.
    ASSERT_TRUE(decodeSmokeImage(file));
    for (std::size_t size = 0; size < file.size(); ++size) {
      EXPECT_FALSE(decodeSmokeImage({file.data(), size})) << "cut at " << size << " of " << file.size();
    }
  }
  // A damaged image data checksum.
  Bytes damaged = encodePng(rgbaFixture());
  // A PNG ends with a 12-byte IEND chunk, so the 13th byte from the end is the last checksum byte
  // of the image data chunk before it.
  damaged[damaged.size() - 13] ^= 0xff;
  EXPECT_FALSE(decodeSmokeImage(damaged));
}

TEST(SmokeImageTest, imagesPastTheBoundsAreRefused) {
  // The limit itself is allowed and one pixel more is not. Width and height are tried separately
  // so that neither check can stand in for the other.
  EXPECT_TRUE(decodeSmokeImage(encodePng({kSmokeImageMaxSide, 1, {PNG_COLOR_TYPE_GRAY, 8, Bytes(kSmokeImageMaxSide)}})));
  EXPECT_FALSE(
      decodeSmokeImage(encodePng({kSmokeImageMaxSide + 1, 1, {PNG_COLOR_TYPE_GRAY, 8, Bytes(kSmokeImageMaxSide + 1)}})));
  EXPECT_FALSE(
      decodeSmokeImage(encodePng({1, kSmokeImageMaxSide + 1, {PNG_COLOR_TYPE_GRAY, 8, Bytes(kSmokeImageMaxSide + 1)}})));
  // Within the sides but one row past the bytes: 16384 by 2049 at 8 bytes a pixel.
  const int side = kSmokeImageMaxSide;
  // A row takes 16384 * 8 = 131072 bytes and 2048 such rows fit the byte limit, so one more
  // exceeds it. With 2049 rows both sides stay within their own limit, which leaves the byte limit
  // as the reason for the refusal.
  const int rows = static_cast<int>(kSmokeImageMaxBytes / (std::size_t(side) * 8)) + 1;
  EXPECT_FALSE(
      decodeSmokeImage(encodePng({side, rows, {PNG_COLOR_TYPE_RGB_ALPHA, 16, Bytes(std::size_t(side) * 8 * rows)}})));
}

}  // namespace
}  // namespace zorla
