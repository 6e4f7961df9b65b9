/*
 * Feeds images encoded in memory to ImageDecoder and checks what comes back: the size and pixels
 * of the cairo surface, or the error code. Tests that expect success or failure go through two
 * small helpers, which report the surprise themselves and hand back a plain value to compare.
 * Without a colour conversion, opaque pixels from PNG, GIF and lossless WebP are compared exactly,
 * while lossy formats get a tolerance. A few checks bypass the decoder and call the EXIF parser or
 * the row pipeline directly, for input that is easier to make at that level.
 */
#include "projectmodel/render/ImageDecoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "RenderTestSupport.h"
#include "projectmodel/render/Exif.h"
#include "projectmodel/render/ImagePipeline.h"

namespace zorla {
namespace {

using namespace imagefixtures;
using namespace std::string_literals;
using rendertest::near;
using rendertest::pixel;
using rendertest::Rgba;

// Owns the decoded surface next to its size. After a failed decode the size stays 0 by 0, so an
// ASSERT on the width ends a test before at() reads a surface that was never filled.
struct Decoded {
  CairoSurface surface;
  int width = 0, height = 0;
  Rgba at(int x, int y) const { return pixel(surface.get(), x, y); }
};

// Uses EXPECT because gtest's ASSERT macros need a function that returns void; the explicit return
// keeps r.value() from being read after a failure.
Decoded decodeOk(const std::string& bytes, int maxEdge = 1600) {
  auto r = ImageDecoder::decode(span(bytes), maxEdge);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().localizedDescription());
  if (!r.ok()) return {};
  Decoded d;
  // The surface is moved out of the result, so the size is read from d and not from r.
  d.surface = std::move(r.value());
  d.width = cairo_image_surface_get_width(d.surface.get());
  d.height = cairo_image_surface_get_height(d.surface.get());
  return d;
}

// An unexpected success is recorded as a failure here and returns 0, since there is no error to
// take a code from.
int decodeError(const std::string& bytes) {
  auto r = ImageDecoder::decode(span(bytes), 1600);
  EXPECT_FALSE(r.ok());
  return r.ok() ? 0 : r.error().code;
}

TEST(ImageDecoder, sniffsFormatsByMagicBytesOnly) {
  const struct {
    // Rows with zero bytes need the s suffix, because a plain literal would end at its first zero.
    // The box sizes are split from "ftyp" because f is a hex digit and would be read as part of
    // the \x escape.
    std::string bytes;
    // The compatible brands count as well as the major one: "isom" followed by "heix" is heif,
    // while "mp42" with "isom" and "mp42" is a video and gives nothing.
    std::optional<ImageFormat> format;
  } cases[] = {
      {"\x89PNG\r\n\x1a\nrest"s, ImageFormat::png},
      {"\xff\xd8\xff\xe0", ImageFormat::jpeg},
      {"GIF89a....", ImageFormat::gif},
      {"GIF87a....", ImageFormat::gif},
      {"RIFF\x10\0\0\0WEBPVP8 "s, ImageFormat::webp},
      {"\0\0\0\x18" "ftypheic\0\0\0\0mif1heic"s, ImageFormat::heif},
      {"\0\0\0\x1c" "ftypisom\0\0\0\0isomheixmp41"s, ImageFormat::heif},
      {"\0\0\0\x18" "ftypmp42\0\0\0\0isommp42"s, std::nullopt},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", std::nullopt},
      {"<?xml version=\"1.0\"?><svg/>", std::nullopt},
      {"RIFF\x10\0\0\0WAVEfmt "s, std::nullopt},
      {"GIF88a", std::nullopt},
      {"\x89PNG", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ImageDecoder::sniff(span(c.bytes)), c.format) << ::testing::PrintToString(c.bytes);
  }
}

TEST(ImageDecoder, decodesPngPixelsWithStraightAlpha) {
  const Pixels p = {0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffff00, 0x80402080, 0x000000ff};
  const Decoded d = decodeOk(png(3, 2, p));
  ASSERT_EQ(d.width, 3);
  ASSERT_EQ(d.height, 2);
  EXPECT_TRUE(near(d.at(0, 0), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(near(d.at(1, 0), {0, 255, 0, 255}, 0));
  EXPECT_TRUE(near(d.at(2, 0), {0, 0, 255, 255}, 0));
  // Cairo stores colour multiplied by alpha, so nothing of the white is left at alpha 0 and just
  // the alpha can be checked.
  EXPECT_EQ(d.at(0, 1).a, 0);
  // The tolerance covers rounding through premultiplied storage: red 128 at alpha 128 is stored as
  // 128 * 128 / 255 = 64, which reads back as 64 * 255 / 128 = 127.5.
  EXPECT_TRUE(near(d.at(1, 1), {0x80, 0x40, 0x20, 0x80}, 2));
  EXPECT_TRUE(near(d.at(2, 1), {0, 0, 0, 255}, 0));
}

TEST(ImageDecoder, interlacedPngMatchesPlain) {
  // No two pixels are alike, so a pixel put in the wrong place by an Adam7 pass shows. The factors
  // keep the channels within a byte: 8 * 28 = 224 and 6 * 36 = 216.
  const Pixels p = generate(9, 7, [](int x, int y) {
    return static_cast<std::uint32_t>((x * 28) << 24 | (y * 36) << 16 | 0x80ff);
  });
  const Decoded d = decodeOk(png(9, 7, p, {.interlaced = true}));
  ASSERT_EQ(d.width, 9);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 9; ++x) EXPECT_TRUE(near(d.at(x, y), {x * 28, y * 36, 0x80, 255}, 0));
  }
}

// A 2 by 3 image of six colours, named A to F row by row:
//   A B
//   C D
//   E F
// and how it must look for each EXIF orientation, row by row.
TEST(ImageDecoder, appliesEveryExifOrientation) {
  // The channels are all 0 or 255 and no colour repeats, so a swapped pixel can't pass for its
  // neighbour.
  const std::uint32_t A = 0xff0000ff, B = 0x00ff00ff, C = 0x0000ffff, D = 0xffff00ff,
                      E = 0x00ffffff, F = 0xff00ffff;
  const Pixels source = {A, B, C, D, E, F};
  const struct {
    int orientation;
    // Size as shown, after turning. Orientations 5 to 8 exchange the edges, so 2 by 3 becomes 3 by
    // 2; for 6 the first shown row is the left column read upwards, E C A.
    int width, height;
    std::vector<std::uint32_t> shown;
  } cases[] = {
      {1, 2, 3, {A, B, C, D, E, F}}, {2, 2, 3, {B, A, D, C, F, E}},
      {3, 2, 3, {F, E, D, C, B, A}}, {4, 2, 3, {E, F, C, D, A, B}},
      {5, 3, 2, {A, C, E, B, D, F}}, {6, 3, 2, {E, C, A, F, D, B}},
      {7, 3, 2, {F, D, B, E, C, A}}, {8, 3, 2, {B, D, F, A, C, E}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    const Decoded d = decodeOk(png(2, 3, source, {.exif = exifOrientation(c.orientation)}));
    ASSERT_EQ(d.width, c.width);
    ASSERT_EQ(d.height, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        // The index uses the shown width, not the source width: for orientation 6, x = 0 and y = 1
        // give 1 * 3 + 0 = 3, which is F.
        const std::uint32_t v = c.shown[static_cast<std::size_t>(y * c.width + x)];
        EXPECT_TRUE(near(d.at(x, y), {int(v >> 24), int(v >> 16 & 0xff), int(v >> 8 & 0xff), 255}, 0))
            << "at " << x << "," << y;
      }
    }
  }
}

TEST(ImageDecoder, readsJpegOrientationFromItsExifMarker) {
  // Left half red, right half blue, 32 by 16; orientation 6 turns it upright
  // as 16 by 32 with red on top.
  const Pixels p = generate(32, 16, [](int x, int) { return x < 16 ? 0xff0000ffu : 0x0000ffffu; });
  const Decoded d = decodeOk(jpeg(32, 16, p, {.exif = exifOrientation(6, /*bigEndian=*/true)}));
  ASSERT_EQ(d.width, 16);
  ASSERT_EQ(d.height, 32);
  // Shown (8, 4) comes from stored (4, 7) in the red half, and (8, 28) from stored (28, 7) in the
  // blue half.
  EXPECT_TRUE(near(d.at(8, 4), rendertest::red, 12));
  EXPECT_TRUE(near(d.at(8, 28), rendertest::blue, 12));
}

TEST(ImageDecoder, exifOrientationParserIsBoundedAndStrict) {
  // The edits below rely on the little-endian layout: an 8 byte header, a 2 byte entry count, then
  // the entry at bytes 10 to 21 with its tag, type, count and value. In big-endian data the same
  // offsets would hit the high bytes.
  const std::string good = exifOrientation(6);
  std::string wrongType = good;
  wrongType[12] = 4;  // LONG instead of SHORT
  std::string outOfRange = exifOrientation(9);
  std::string badMagic = good;
  badMagic[2] = 43;
  std::string farIfd = good;
  farIfd[4] = '\xff';  // IFD offset beyond the data
  const struct {
    std::string data;
    // Damaged or missing data gives 1, the upright orientation, so bad metadata never makes an
    // image fail. The "Exif" prefix is optional: data with and without it must parse.
    int expected;
  } cases[] = {
      {good, 6},
      {std::string("Exif\0\0", 6) + exifOrientation(3, true), 3},
      {exifOrientation(8, true), 8},
      {wrongType, 1},
      {outOfRange, 1},
      {badMagic, 1},
      {farIfd, 1},
      {good.substr(0, 19), 1},  // cut inside the entry
      {"", 1},
      {"XX*\0\x08\0\0\0"s, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(exif::orientation(span(c.data)), c.expected) << ::testing::PrintToString(c.data);
}

TEST(ImageDecoder, scalesLargeImagesDownToTheMaximumEdgeOnly) {
  // Scaling 4000 to 1600 divides by 2.5, which puts the seam at 2000 / 2.5 = 800, exactly between
  // two output pixels. Pixel 799 covers source columns 1997.5 to 2000 and pixel 800 covers 2000 to
  // 2002.5, so neither needs to mix the colours.
  const Pixels halves = generate(4000, 1000, [](int x, int) { return x < 2000 ? 0xff0000ffu : 0x0000ffffu; });
  const Decoded d = decodeOk(png(4000, 1000, halves));
  EXPECT_EQ(d.width, 1600);
  EXPECT_EQ(d.height, 400);
  EXPECT_TRUE(near(d.at(100, 200), rendertest::red, 0));
  EXPECT_TRUE(near(d.at(1500, 200), rendertest::blue, 0));
  // The output pixels on either side of the seam keep their own colour.
  EXPECT_TRUE(near(d.at(799, 200), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(near(d.at(800, 200), {0, 0, 255, 255}, 0));

  // Images already within the limit keep their size; they are not enlarged.
  const Decoded small = decodeOk(png(10, 12, solid(10, 12, 0x102030ff)));
  EXPECT_EQ(small.width, 10);
  EXPECT_EQ(small.height, 12);

  // The limit applies to the longer edge, here the height: 90 to 45 halves the image, so the width
  // goes from 30 to 15.
  const Decoded tall = decodeOk(png(30, 90, solid(30, 90, 0x102030ff)), 45);
  EXPECT_EQ(tall.width, 15);
  EXPECT_EQ(tall.height, 45);
}

TEST(ImageDecoder, largeJpegIsDecodedAtReducedScale) {
  // 3200 to 1600 is exactly one half, a ratio libjpeg can apply while it decodes. The test sees
  // just the outcome, so it checks the size and samples both halves 600 pixels away from the seam
  // at 800, with room for JPEG loss.
  const Pixels p = generate(3200, 800, [](int x, int) { return x < 1600 ? 0x20c040ffu : 0xf0e010ffu; });
  const Decoded d = decodeOk(jpeg(3200, 800, p));
  EXPECT_EQ(d.width, 1600);
  EXPECT_EQ(d.height, 400);
  EXPECT_TRUE(near(d.at(200, 200), {0x20, 0xc0, 0x40, 255}, 10));
  EXPECT_TRUE(near(d.at(1400, 200), {0xf0, 0xe0, 0x10, 255}, 10));
}

TEST(ImageDecoder, decodesProgressiveAndCmykJpeg) {
  const Decoded progressive = decodeOk(jpeg(40, 30, solid(40, 30, 0x3060c0ff), {.progressive = true}));
  EXPECT_EQ(progressive.width, 40);
  EXPECT_TRUE(near(progressive.at(20, 15), {0x30, 0x60, 0xc0, 255}, 6));

  // Inverted CMYK (Adobe's convention): full cyan ink is stored as 0.
  const Decoded cmyk = decodeOk(jpeg(16, 16, solid(16, 16, 0x00ffffff), {.cmyk = true}));
  // Magenta, yellow and black are stored as 255, which means no ink. Read without the inversion,
  // the same bytes would be full black ink and the pixel would come out black.
  EXPECT_TRUE(near(cmyk.at(8, 8), {0, 255, 255, 255}, 6));
}

TEST(ImageDecoder, decodesGifFirstFrameWithTransparency) {
  // Row y uses palette colour y % 3; index 3 is transparent.
  std::vector<std::uint8_t> indices;
  // Three colours don't divide the interlace steps of 8, 4 and 2, so rows left in file order show.
  // The second line in an interlaced file is row 8, which is blue (8 % 3 = 2), while row 1 must be
  // green.
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 6; ++x) indices.push_back(x == 5 ? 3 : static_cast<std::uint8_t>(y % 3));
  }
  // Palette entries are 0xRRGGBB without alpha. The transparent entry is white, so ignoring
  // transparency would leave an opaque column at x = 5.
  const std::vector<std::uint32_t> palette = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced);
    const Decoded d = decodeOk(gif(6, 10, palette, indices, 3, interlaced));
    ASSERT_EQ(d.width, 6);
    ASSERT_EQ(d.height, 10);
    const Rgba expected[] = {rendertest::red, rendertest::green, rendertest::blue};
    for (int y = 0; y < 10; ++y) {
      EXPECT_TRUE(near(d.at(0, y), expected[y % 3], 0)) << "row " << y;
      EXPECT_EQ(d.at(5, y).a, 0) << "row " << y;
    }
  }
}

TEST(ImageDecoder, decodesWebpLosslessExactlyAndLossyScaled) {
  const Pixels p = {0xff0000ff, 0x00ff0080, 0x0000ffff, 0x00000000};
  const Decoded lossless = decodeOk(webpLossless(2, 2, p));
  ASSERT_EQ(lossless.width, 2);
  EXPECT_TRUE(near(lossless.at(0, 0), rendertest::red, 0));
  EXPECT_TRUE(near(lossless.at(1, 0), {0, 255, 0, 0x80}, 2));
  EXPECT_EQ(lossless.at(1, 1).a, 0);

  // Twice the maximum edge, so lossy WebP is tested together with scaling: 3200 by 64 must become
  // 1600 by 32.
  const Decoded lossy = decodeOk(webpLossy(3200, 64, solid(3200, 64, 0x4080c0ff)));
  EXPECT_EQ(lossy.width, 1600);
  EXPECT_EQ(lossy.height, 32);
  EXPECT_TRUE(near(lossy.at(800, 16), {0x40, 0x80, 0xc0, 255}, 8));
}

TEST(ImageDecoder, convertsEmbeddedIccProfilesToSrgb) {
  // Stored 50% grey in linear light is about 188 in sRGB.
  const Pixels grey = solid(4, 4, 0x808080ff);
  // Without a profile the stored grey comes through unchanged, which shows that the shift in the
  // next check comes from the profile alone.
  EXPECT_TRUE(near(decodeOk(png(4, 4, grey)).at(1, 1), {128, 128, 128, 255}, 0));
  const Rgba converted = decodeOk(png(4, 4, grey, {.icc = linearRgbProfile()})).at(1, 1);
  EXPECT_TRUE(near(converted, {188, 188, 188, 255}, 4));

  // A profile that does not parse is ignored, not fatal. (libpng will not
  // write such a profile, so this goes to the shared row stage directly.)
  imagepipeline::RowPipeline rows({1, 1}, {1, 1});
  // These 200 equal bytes are no ICC profile. The row below must then come out at exactly 128, as
  // it does without a profile.
  rows.setProfile(std::vector<std::uint8_t>(200, 0x5a));
  const std::uint8_t px[4] = {128, 128, 128, 255};
  rows.pushRow(px);
  auto surface = rows.finish(1);
  ASSERT_TRUE(surface.ok());
  EXPECT_TRUE(near(pixel(surface->get(), 0, 0), {128, 128, 128, 255}, 0));
}

TEST(ImageDecoder, decodesHeifContainerThroughLibheif) {
  const std::string bytes = avif(64, 48, 0x2080e0ff);
  // An empty string means that no AV1 encoder is available, so the test is skipped rather than
  // failed.
  if (bytes.empty()) GTEST_SKIP() << "this libheif has no AV1 encoder to make a fixture";
  ASSERT_EQ(ImageDecoder::sniff(span(bytes)), ImageFormat::heif);
  const Decoded d = decodeOk(bytes);
  EXPECT_EQ(d.width, 64);
  EXPECT_EQ(d.height, 48);
  EXPECT_TRUE(near(d.at(32, 24), {0x20, 0x80, 0xe0, 255}, 12));
}

// A PNG made of its signature, an IHDR chunk and IEND: dimensions only.
std::string pngHeader(std::uint32_t w, std::uint32_t h) {
  std::string ihdr;
  for (std::uint32_t v : {w, h}) {
    for (int s = 24; s >= 0; s -= 8) ihdr += static_cast<char>(v >> s & 0xff);
  }
  // Bit depth 8 and colour type 6 (RGBA), then zero for compression, filter and interlace. The
  // explicit length keeps those zero bytes.
  ihdr += std::string("\x08\x06\0\0\0", 5);
  const std::string body = "IHDR" + ihdr;
  // A PNG checksum covers the chunk type and data but not the length, so body leaves the length
  // out. With a wrong checksum the header would be refused as damaged before its size counted.
  const std::uint32_t crc = static_cast<std::uint32_t>(
      ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
  // The signature and the chunk length: 4 + 4 + 5 = 13 bytes of IHDR data, 0x0d.
  std::string out("\x89PNG\r\n\x1a\n\0\0\0\x0d", 12);
  out += body;
  for (int s = 24; s >= 0; s -= 8) out += static_cast<char>(crc >> s & 0xff);
  return out;
}

TEST(ImageDecoder, refusesOversizeHeadersBeforeDecoding) {
  // The first header has a very long edge but just 400,000 pixels; the second has edges half as
  // long but 400 million pixels. Both must be turned away.
  EXPECT_EQ(decodeError(pngHeader(40000, 10)), ImageDecoder::tooLarge);
  EXPECT_EQ(decodeError(pngHeader(20000, 20000)), ImageDecoder::tooLarge);
  // A plausible header without pixel data is corrupt, not too large.
  EXPECT_EQ(decodeError(pngHeader(100, 100)), ImageDecoder::corrupt);

  // The frame itself stays 2 by 2, so the refusal has to come from the logical screen size. GIF
  // has no checksum, so the bytes can be patched after encoding.
  std::string screen = gif(2, 2, {0, 0xffffff}, {0, 1, 1, 0});
  screen[6] = '\x40';  // logical screen width 0x9c40 = 40000
  screen[7] = '\x9c';
  EXPECT_EQ(decodeError(screen), ImageDecoder::tooLarge);
}

TEST(ImageDecoder, keepsTheRowsOfATruncatedImage) {
  // Noise hardly compresses, so half of the file holds about half of the rows; a plain image would
  // shrink to a few bytes and the cut would prove little. The fixed seed and wrapping unsigned
  // arithmetic give the same picture on each run.
  std::uint32_t seed = 1;
  const Pixels noise = generate(64, 64, [&](int, int) {
    seed = seed * 1103515245 + 12345;
    return (seed & 0xffffff00u) | 0xff;
  });
  const std::string whole = png(64, 64, noise);
  const Decoded d = decodeOk(whole.substr(0, whole.size() / 2));
  ASSERT_EQ(d.width, 64);
  // The source is fully opaque, so alpha 0 near the bottom means that the row was never decoded.
  EXPECT_EQ(d.at(10, 2).a, 255);
  EXPECT_EQ(d.at(10, 62).a, 0);
}

TEST(ImageDecoder, refusesWhatIsNotASupportedImage) {
  EXPECT_EQ(decodeError("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>"),
            ImageDecoder::unsupported);
  // Unsupported means that no signature matched. The inputs below start with a known signature and
  // then break off or turn to junk, so they must be reported as corrupt.
  EXPECT_EQ(decodeError(""), ImageDecoder::unsupported);
  EXPECT_EQ(decodeError(std::string("\x89PNG\r\n\x1a\n", 8) + "garbage garbage garbage"),
            ImageDecoder::corrupt);
  EXPECT_EQ(decodeError("\xff\xd8\xff\xe0 not really a jpeg"), ImageDecoder::corrupt);
  // One byte after the signature: the data ends inside the logical screen descriptor.
  EXPECT_EQ(decodeError("GIF89a\x02"), ImageDecoder::corrupt);
  EXPECT_EQ(decodeError("RIFF\x10\0\0\0WEBPVP8 junk"s), ImageDecoder::corrupt);
  EXPECT_EQ(decodeError("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic"s), ImageDecoder::corrupt);
}

}  // namespace
}  // namespace zorla
