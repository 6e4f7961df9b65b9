/*
 * Checks the colour arithmetic: channel values to hex text, conversion between sRGB and Display
 * P3, and the two combined. Conversion keeps values outside 0 to 1, and clipping happens when the
 * text is made; several expected values depend on that split.
 */
#include "main/color/ScreenColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zorla {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ScreenColorTest, hexTextFollowsTheChannelRule) {
  struct Row {
    double r, g, b;
    const char* hex;
  };
  // A channel is clipped to 0 to 1, multiplied by 255 and rounded. In the fifth row 0.499 goes to
  // 0, 1.5 to 2 and 254.5 to 255; rounding halves to even would give 254 for the last.
  const Row rows[] = {
      {0.5, 0.5, 0.5, "#808080"},          // 127.5 rounds away from zero
      {1.2, 1.0, 0.0, "#ffff00"},          // above 1 clips
      {-0.1, kNaN, -0.0, "#000000"},       // negative and not-a-number are 0
      {0.2, 0.4, 0.6, "#336699"},
      {0.499 / 255, 1.5 / 255, 254.5 / 255, "#0002ff"},
      {kInf, 10.0 / 255, 171.0 / 255, "#ff0aab"},  // lower case, two digits
  };
  for (const auto& row : rows) EXPECT_EQ(ScreenColors::hex(row.r, row.g, row.b), row.hex) << row.hex;
}

TEST(ScreenColorTest, convertsBetweenSrgbAndDisplayP3) {
  struct Row {
    ScreenColor from;
    ColorSpace to;
    double r, g, b;
  };
  const Row rows[] = {
      // Published values for the primaries of each space in the other.
      {{ColorSpace::sRGB, 1, 0, 0}, ColorSpace::displayP3, 0.9175, 0.2003, 0.1386},
      {{ColorSpace::displayP3, 0, 1, 0}, ColorSpace::sRGB, -0.5116, 1.0183, -0.3107},
      // White and black stay put: both spaces share the D65 white.
      {{ColorSpace::sRGB, 1, 1, 1}, ColorSpace::displayP3, 1, 1, 1},
      {{ColorSpace::displayP3, 0, 0, 0}, ColorSpace::sRGB, 0, 0, 0},
      {{ColorSpace::sRGB, 0.2, 0.4, 0.6}, ColorSpace::sRGB, 0.2, 0.4, 0.6},
  };
  for (const auto& row : rows) {
    auto out = ScreenColors::convert(row.from, row.to);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->space, row.to);
    // The published values have four decimals, so the tolerance is half a unit of the third.
    EXPECT_NEAR(out->red, row.r, 5e-4);
    EXPECT_NEAR(out->green, row.g, 5e-4);
    EXPECT_NEAR(out->blue, row.b, 5e-4);
  }
}

TEST(ScreenColorTest, outOfGamutColoursSurviveTheRoundTrip) {
  const ScreenColor green{ColorSpace::displayP3, 0, 1, 0};
  // The sRGB form has negative channels and one above 1. If convert clipped them, the way back
  // would start from plain sRGB green and miss the original.
  auto srgb = ScreenColors::convert(green, ColorSpace::sRGB);
  ASSERT_TRUE(srgb);
  auto back = ScreenColors::convert(*srgb, ColorSpace::displayP3);
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->red, 0, 1e-6);
  EXPECT_NEAR(back->green, 1, 1e-6);
  EXPECT_NEAR(back->blue, 0, 1e-6);
}

TEST(ScreenColorTest, hexTextsInBothSpaces) {
  struct Row {
    ScreenColor color;
    const char* srgb;
    const char* p3;
  };
  // Red in the last row converts to 0.9175, 0.2003 and 0.1386 in P3; times 255 and rounded that is
  // 234, 51 and 35, or ea3323.
  const Row rows[] = {
      {{ColorSpace::sRGB, 0.2, 0.4, 0.6}, "#336699", "#406595"},
      {{ColorSpace::displayP3, 0, 1, 0}, "#00ff00", "#00ff00"},
      {{ColorSpace::sRGB, 1, 0, 0}, "#ff0000", "#ea3323"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ScreenColors::hexIn(row.color, ColorSpace::sRGB), row.srgb);
    EXPECT_EQ(ScreenColors::hexIn(row.color, ColorSpace::displayP3), row.p3);
  }
}

TEST(ScreenColorTest, aColourWithoutFiniteComponentsDoesNotConvert) {
  // One bad component is enough to give no result. The plain hex function differs: it turns
  // not-a-number into 0 and infinity into ff.
  for (double bad : {kNaN, kInf, -kInf}) {
    EXPECT_FALSE(ScreenColors::convert({ColorSpace::sRGB, 0.5, bad, 0.5}, ColorSpace::displayP3));
    EXPECT_FALSE(ScreenColors::hexIn({ColorSpace::displayP3, bad, 0, 0}, ColorSpace::sRGB));
  }
}

}  // namespace
}  // namespace zorla
