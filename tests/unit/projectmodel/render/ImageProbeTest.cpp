/*
 * Checks that ImageProbe reads format, size and orientation from encoded files and turns pictures
 * upright, and that ImageEncoder writes files which can be read back. The two support each other:
 * the encoder supplies the TIFF input for the probe tests, and the probe reads the encoder's PNG
 * and JPEG output. Other formats come from the shared fixtures.
 */
#include "projectmodel/render/ImageProbe.h"

#include <gtest/gtest.h>

#include <string>

#include "ImageFixtures.h"
#include "RenderTestSupport.h"
#include "projectmodel/render/ImageEncoder.h"

namespace zorla {
namespace {

using namespace imagefixtures;
using ImageProbe::Format;
using rendertest::near;
using rendertest::pixel;

constexpr std::uint32_t kRed = 0xff0000ff, kGreen = 0x00ff00ff, kBlue = 0x0000ffff, kWhite = 0xffffffff;

// 3 × 2 with a distinct colour in three corners, so any rotation shows.
Pixels corners() {
  // Pixel (2, 1) stays white together with the middle column, so the three colours alone mark how
  // the picture lies.
  return generate(3, 2, [](int x, int y) {
    if (x == 0 && y == 0) return kRed;
    if (x == 2 && y == 0) return kGreen;
    if (x == 0 && y == 1) return kBlue;
    return kWhite;
  });
}

ImageEncoder::Rgba rgba(int w, int h, const Pixels& p) { return {w, h, bytesOf(p)}; }

// The orientation is just a tag: the pixels are stored in the order given. A failed encode is
// recorded and returns an empty string.
std::string tiff(int w, int h, const Pixels& p, int orientation) {
  auto encoded = ImageEncoder::tiff(rgba(w, h, p), orientation);
  EXPECT_TRUE(encoded.ok());
  return encoded.ok() ? *encoded : std::string();
}

// An ISO media file type box with this major brand and nothing after it.
std::string ftyp(std::string brand) { return std::string("\0\0\0\x10" "ftyp", 8) + brand + std::string(4, '\0'); }

TEST(ImageProbeTest, readsFormatSizeAndOrientationFromHeadersAlone) {
  struct Case {
    const char* name;
    std::string bytes;
    Format format;
    // Size as stored, before the orientation is applied: the TIFF with orientation 6 still reports
    // 3 by 2, though it is shown as 2 by 3.
    std::uint64_t width, height;
    int orientation;
  };
  const Case cases[] = {
      {"PNG", png(3, 2, corners()), Format::png, 3, 2, 1},
      {"PNG with eXIf", png(3, 2, corners(), {.exif = exifOrientation(8)}), Format::png, 3, 2, 8},
      {"JPEG with EXIF", jpeg(5, 4, solid(5, 4, kRed), {.exif = exifOrientation(6, true)}),
       Format::jpeg, 5, 4, 6},
      {"progressive JPEG", jpeg(7, 3, solid(7, 3, kRed), {.progressive = true}), Format::jpeg, 7, 3, 1},
      {"TIFF", tiff(3, 2, corners(), 6), Format::tiff, 3, 2, 6},
      {"GIF", gif(4, 3, {0xff0000, 0x00ff00}, std::vector<std::uint8_t>(12, 0)), Format::gif, 4, 3, 1},
      {"WebP", webpLossless(6, 5, solid(6, 5, kRed)), Format::webp, 6, 5, 1},
  };
  for (const auto& c : cases) {
    auto header = ImageProbe::probe(span(c.bytes));
    // ASSERT rather than EXPECT, because the lines below dereference the header.
    ASSERT_TRUE(header) << c.name;
    EXPECT_EQ(header->format, c.format) << c.name;
    EXPECT_EQ(header->width, c.width) << c.name;
    EXPECT_EQ(header->height, c.height) << c.name;
    EXPECT_EQ(header->orientation, c.orientation) << c.name;
  }
}

TEST(ImageProbeTest, namesHeicOnlyForHevcBrands) {
  // The box is a bare 16 byte header, so the major brand is all there is to go by.
  for (const char* brand : {"heic", "heix", "hevc", "hevx"}) {
    EXPECT_EQ(ImageProbe::format(span(ftyp(brand))), Format::heic) << brand;
  }
  // "mif1" and "avif" belong to the same container family but don't promise HEVC, so they must not
  // be named heic. ImageDecoder::sniff is broader and puts AVIF under heif.
  for (const char* brand : {"mif1", "avif", "isom"}) {
    EXPECT_FALSE(ImageProbe::format(span(ftyp(brand)))) << brand;
  }
  EXPECT_FALSE(ImageProbe::format(span(std::string("AAA"))));
  EXPECT_FALSE(ImageProbe::probe(span(std::string("\x89PNG\r\n\x1a\n", 8)))) << "a PNG signature without IHDR";
  EXPECT_FALSE(ImageProbe::probe(span(std::string("\xff\xd8\xff\xd9", 4)))) << "a JPEG without a frame header";
}

TEST(ImageProbeTest, decodesTiffUprightByItsOrientationTag) {
  // Orientation 6: the stored rows are the picture turned a quarter to the left.
  auto turned = ImageProbe::decodeUpright(span(tiff(3, 2, corners(), 6)));
  ASSERT_TRUE(turned.ok());
  cairo_surface_t* s = turned->get();
  ASSERT_EQ(cairo_image_surface_get_width(s), 2);
  ASSERT_EQ(cairo_image_surface_get_height(s), 3);
  // With a stored height of 2, shown (x, y) comes from stored (y, 1 - x). So (1, 0) reads stored
  // (0, 0), red; (0, 0) reads (0, 1), blue; and (1, 2) reads (2, 0), green.
  EXPECT_TRUE(near(pixel(s, 1, 0), {255, 0, 0, 255})) << "stored top left shows top right";
  EXPECT_TRUE(near(pixel(s, 0, 0), {0, 0, 255, 255})) << "stored bottom left shows top left";
  EXPECT_TRUE(near(pixel(s, 1, 2), {0, 255, 0, 255})) << "stored top right shows bottom right";

  auto upright = ImageProbe::decodeUpright(span(tiff(3, 2, corners(), 1)));
  ASSERT_TRUE(upright.ok());
  EXPECT_EQ(cairo_image_surface_get_width(upright->get()), 3);
  EXPECT_TRUE(near(pixel(upright->get(), 2, 0), {0, 255, 0, 255}));
  // A valid byte order mark and magic number are not enough: the rest has to parse too.
  EXPECT_FALSE(ImageProbe::decodeUpright(span(std::string("II*\0garbage", 11))).ok());
}

TEST(ImageEncoderTest, pngKeepsEveryPixelAndAlphaAndWritesNoMetadata) {
  const Pixels p = generate(3, 2, [](int x, int y) { return x == 1 && y == 1 ? 0x11223380u : 0xcc3366ffu; });
  auto encoded = ImageEncoder::png(rgba(3, 2, p));
  ASSERT_TRUE(encoded.ok());
  // Chunk names in order: nothing but the critical ones.
  std::vector<std::string> chunks;
  // Starts after the 8 byte signature and runs while a length and a name still fit. A chunk takes
  // 12 bytes besides its data: length, name and checksum. IHDR has 13 data bytes, so the next
  // chunk is at 8 + 25 = 33.
  for (std::size_t at = 8; at + 8 <= encoded->size();) {
    const auto* b = reinterpret_cast<const unsigned char*>(encoded->data() + at);
    // The length is big-endian. Widening before the shift keeps a high first byte out of an int's
    // sign bit.
    const std::size_t length = std::size_t(b[0]) << 24 | std::size_t(b[1]) << 16 | std::size_t(b[2]) << 8 | b[3];
    chunks.emplace_back(encoded->substr(at + 4, 4));
    at += 12 + length;
  }
  EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  auto back = ImageProbe::decodeUpright(span(*encoded));
  ASSERT_TRUE(back.ok());
  // Premultiplied storage costs a little precision: 0x11 is 17, stored as 17 * 128 / 255, about 9,
  // and read back as about 18.
  EXPECT_TRUE(near(pixel(back->get(), 1, 1), {0x11, 0x22, 0x33, 0x80}, 2));
  EXPECT_TRUE(near(pixel(back->get(), 0, 0), {0xcc, 0x33, 0x66, 0xff}));
  EXPECT_FALSE(ImageEncoder::png({0, 0, {}}).ok());
  // 2 by 2 RGBA needs 16 bytes and gets 3, so the encoder must refuse instead of reading past the
  // end.
  EXPECT_FALSE(ImageEncoder::png({2, 2, std::vector<std::uint8_t>(3)}).ok()) << "too few pixels for the size";
}

TEST(ImageEncoderTest, jpegDecodesToTheSameSize) {
  auto encoded = ImageEncoder::jpeg(rgba(5, 3, solid(5, 3, kRed)));
  ASSERT_TRUE(encoded.ok());
  // JPEG is lossy, so this checks the format and size and leaves the pixels alone.
  auto header = ImageProbe::probe(span(*encoded));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->format, Format::jpeg);
  EXPECT_EQ(header->width, 5u);
  EXPECT_EQ(header->height, 3u);
}

}  // namespace
}  // namespace zorla
