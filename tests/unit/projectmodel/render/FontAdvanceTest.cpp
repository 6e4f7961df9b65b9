#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "projectmodel/render/FontAdvance.h"

namespace zorla {
namespace {

// fonts-dejavu-core and fonts-dejavu-extra (scripts/setup).
const std::filesystem::path kFolder = "/usr/share/fonts/truetype/dejavu";
constexpr const char* kSample = "Hamburgefonstiv 0123";

double measured(const char* file, double px = 64) {
  auto width = FontAdvance::width(kFolder / file, 0, px, kSample);
  EXPECT_TRUE(width) << file;
  return width.value_or(0);
}

TEST(FontAdvance, eachFaceOfAFamilyHasItsOwnWidthAndScalesWithoutHinting) {
  double book = measured("DejaVuSans.ttf");
  double light = measured("DejaVuSans-ExtraLight.ttf");
  double bold = measured("DejaVuSans-Bold.ttf");
  // Weights set wider glyphs: the faces must not collapse to one.
  EXPECT_LT(light, book);
  EXPECT_LT(book, bold);
  EXPECT_GT(book, 600);
  EXPECT_LT(bold, 900);
  // Unhinted advances are linear in the size; hinted ones round per glyph.
  EXPECT_NEAR(measured("DejaVuSans.ttf", 128), 2 * book, 0.05);
  EXPECT_NEAR(measured("DejaVuSans.ttf", 7), book * 7 / 64, 0.05);
}

TEST(FontAdvance, refusesWhatCannotBeMeasured) {
  const auto font = kFolder / "DejaVuSans.ttf";
  EXPECT_FALSE(FontAdvance::width(kFolder / "NoSuchFace.ttf", 0, 64, kSample));
  EXPECT_FALSE(FontAdvance::width(font, 3, 64, kSample));
  EXPECT_FALSE(FontAdvance::width(font, -1, 64, kSample));
  for (double px : {0.0, -4.0, std::numeric_limits<double>::quiet_NaN(), 1e9}) {
    EXPECT_FALSE(FontAdvance::width(font, 0, px, kSample)) << px;
  }
  EXPECT_EQ(FontAdvance::width(font, 0, 64, ""), 0.0);
}

}  // namespace
}  // namespace zorla
