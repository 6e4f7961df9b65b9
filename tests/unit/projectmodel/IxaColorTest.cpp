/*
 * Checks how colour texts become four floating-point components, or no colour at all. Tables of
 * cases run through expectColor, which passes text and opacity to the parser and compares the
 * result within a small tolerance. The parser is lenient about the pieces inside the brackets of a
 * functional form but strict about hex digits, and the last test covers results that would not be
 * finite.
 */
#include "projectmodel/IxaColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace zorla {
namespace {

struct ColorCase {
  const char* text;
  std::optional<Color> expected;
  // Multiplied into the alpha that the text gives; cases that leave it out keep that alpha as it
  // is.
  double opacity = 1;
};

void expectColor(const ColorCase& c) {
  auto got = IxaColor::parse(std::string_view(c.text), c.opacity);
  ASSERT_EQ(got.has_value(), c.expected.has_value()) << '"' << c.text << '"';
  // Both are empty at this point, as the ASSERT has shown that they agree, so there are no
  // components to compare.
  if (!got) return;
  EXPECT_NEAR(got->r, c.expected->r, 1e-12) << c.text;
  EXPECT_NEAR(got->g, c.expected->g, 1e-12) << c.text;
  EXPECT_NEAR(got->b, c.expected->b, 1e-12) << c.text;
  EXPECT_NEAR(got->a, c.expected->a, 1e-12) << c.text;
}

TEST(IxaColor, hexadecimalForms) {
  // In the short forms a digit is doubled, so the 8 in "#f80" is 0x88, or 136 of 255. A fourth or
  // eighth digit belongs to alpha: "#ff000080" at opacity 0.5 gives 0.5 * 128 / 255.
  const ColorCase cases[] = {
      {"#FFF", Color{1, 1, 1, 1}},
      {"  #ffffff\t", Color{1, 1, 1, 1}},
      {"#f80", Color{1, 0x88 / 255.0, 0, 1}},
      {"#0008", Color{0, 0, 0, 136 / 255.0}},
      {"#102030", Color{0x10 / 255.0, 0x20 / 255.0, 0x30 / 255.0, 1}},
      {"#10203040", Color{0x10 / 255.0, 0x20 / 255.0, 0x30 / 255.0, 0x40 / 255.0}},
      {"#ff000080", Color{1, 0, 0, 0.5 * 128 / 255.0}, 0.5},
      // Every length other than 3, 4, 6 and 8 digits is refused.
      {"#", std::nullopt},
      {"#f", std::nullopt},
      {"#ff", std::nullopt},
      {"#12345", std::nullopt},
      {"#1234567", std::nullopt},
      {"#123456789", std::nullopt},
      // Every character must be a hex digit: no signs, prefixes or other scripts.
      {"#ggg", std::nullopt},
      {"#+fff", std::nullopt},
      {"#-ff", std::nullopt},
      {"#0x1234", std::nullopt},
      {"#12 456", std::nullopt},
      {"#\u00e9ab", std::nullopt},
  };
  for (const auto& c : cases) expectColor(c);
}

TEST(IxaColor, functionalForms) {
  // Components are not limited to 0 to 1: 300 gives 300 / 255 and an alpha of 2 stays 2. A piece
  // that is passed over also gives up its place, so in "rgb(1, 50%, 2, 3)" the 3 is blue and alpha
  // falls back to 1. Fewer than three numbers left means no colour. A number too large is passed
  // over, while one too small counts as 0.
  const ColorCase cases[] = {
      {"rgb(255, 0, 0)", Color{1, 0, 0, 1}},
      {"rgba(0 0 0 / 0.5)", Color{0, 0, 0, 0.5}},
      {"RGB(51,102,153)", Color{0.2, 0.4, 0.6, 1}},
      {"rgb(300, 0, 0)", Color{300 / 255.0, 0, 0, 1}},
      {"rgb(-5, 0, 0, 2)", Color{-5 / 255.0, 0, 0, 2}},
      {"rgba(1, 2, 3, 0.5, 9)", Color{1 / 255.0, 2 / 255.0, 3 / 255.0, 0.5}},
      {"rgba(0,0,0,0.5)", Color{0, 0, 0, 0.25}, 0.5},
      // Pieces that do not convert are passed over, not fatal.
      {"rgb(10%, 20%, 30%, 1)", std::nullopt},
      {"rgb(1, 50%, 2, 3)", Color{1 / 255.0, 2 / 255.0, 3 / 255.0, 1}},
      {"rgbx(1,2,3)", Color{1 / 255.0, 2 / 255.0, 3 / 255.0, 1}},
      {"rgb((1,2,3))", std::nullopt},
      {"rgb(1,2)", std::nullopt},
      {"rgb 1, 2, 3", std::nullopt},
      {"rgb)1,2,3(", std::nullopt},
      {"rgb(1,2,3", std::nullopt},
      // Locale-free decimal text only: signs, exponents and bare points convert ...
      {"rgb(+5, 1e2, .5, 5.)", Color{5 / 255.0, 100 / 255.0, 0.5 / 255.0, 5}},
      // ... while "inf", "nan", hex floats and overflowing numbers do not.
      {"rgb(inf, 0, 0)", std::nullopt},
      {"rgb(nan, 1, 2, 3)", Color{1 / 255.0, 2 / 255.0, 3 / 255.0, 1}},
      {"rgb(infinity, 1, 2, -inf)", std::nullopt},
      {"rgb(0x10, 1, 2, 3)", Color{1 / 255.0, 2 / 255.0, 3 / 255.0, 1}},
      {"rgb(1e400, 0, 0)", std::nullopt},
      {"rgb(1e-400, 0, 0)", Color{0, 0, 0, 1}},
  };
  for (const auto& c : cases) expectColor(c);
}

TEST(IxaColor, noColourForAbsentEmptyOrNamedTexts) {
  EXPECT_FALSE(IxaColor::parse(std::nullopt));
  // The last two fail on their line break alone: spaces and tabs around a colour are trimmed, line
  // breaks are not.
  for (const char* text : {"", "   ", "none", "NONE", " None ", "transparent", "red", "hsl(0, 100%, 50%)",
                           "\n#fff", "#fff\n"}) {
    EXPECT_FALSE(IxaColor::parse(std::string_view(text))) << '"' << text << '"';
  }
}

TEST(IxaColor, trimsUnicodeHorizontalSpace) {
  // A no-break space and an ideographic space stand before the colour, a thin space after it.
  expectColor({"\u00a0\u3000#fff\u2009", Color{1, 1, 1, 1}});
}

TEST(IxaColor, neverGivesANonFiniteComponent) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(IxaColor::parse("#fff", nan));
  EXPECT_FALSE(IxaColor::parse("#fff", inf));
  // Finite pieces whose product overflows.
  EXPECT_FALSE(IxaColor::parse("rgba(1, 2, 3, 1e300)", 1e10));
  // The same text is fine at opacity 1: an alpha of 1e300 is large but finite, while times 1e10 it
  // passes the range of a double.
  EXPECT_TRUE(IxaColor::parse("rgba(1, 2, 3, 1e300)", 1));
}

}  // namespace
}  // namespace zorla
