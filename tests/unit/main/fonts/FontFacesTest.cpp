/*
 * Checks the conversion between CSS weights and font weight traits, then the two lists built from
 * a family's members: descriptive records and file contents. Both lists go through the same
 * numbers, since a member's trait becomes the CSS weight that, paired with italic, identifies a
 * face. Members are made in memory by a helper, and only the file test writes real files, to a
 * temporary folder. The expected values fix the order of results as well as which members are left
 * out.
 */
#include "main/fonts/FontFaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "projectmodel/Base64.h"
#include "tests/support/TempFolder.h"

namespace zorla {
namespace {

TEST(FontFaces, weightTraitWalksTheTableToTheNearestEntryLighterOnATie) {
  struct Case {
    double trait;
    int weight;
  };
  // Entries without a note are at, between or beyond table points: 0.12 gives 500 because it is
  // just past 0.115, the middle of 0 and 0.23, while 0.1 is still nearer 0 and gives 400.
  const Case cases[] = {
      {-0.5, 200},  // halfway between -0.6 and -0.4
      {-0.2, 300},  // halfway between -0.4 and 0
      {0.35, 600},  // halfway between 0.3 and 0.4
      {1.0, 900},   {-1.0, 100}, {0.0, 400}, {0.1, 400}, {0.12, 500}, {0.6, 900}, {0.58, 800},
  };
  for (const auto& c : cases) EXPECT_EQ(FontFaces::cssWeight(c.trait), c.weight) << c.trait;
}

TEST(FontFaces, everyCssWeightRoundTripsThroughItsTrait) {
  for (int weight = 100; weight <= 900; weight += 100) {
    EXPECT_EQ(FontFaces::cssWeight(FontFaces::weightTrait(weight)), weight) << weight;
  }
  // Between the points the trait is linear; outside them it stays at the ends.
  EXPECT_DOUBLE_EQ(FontFaces::weightTrait(350), -0.2);
  // 400 maps to 0 and 500 to 0.23, so 450 gives half of 0.23.
  EXPECT_DOUBLE_EQ(FontFaces::weightTrait(450), 0.115);
  EXPECT_DOUBLE_EQ(FontFaces::weightTrait(1), -0.8);
  EXPECT_DOUBLE_EQ(FontFaces::weightTrait(1000), 0.62);
  // Not-a-number compares false with everything, so it needs a defined result: the pair of
  // conversions ends at the lightest weight.
  EXPECT_EQ(FontFaces::cssWeight(FontFaces::weightTrait(std::numeric_limits<double>::quiet_NaN())), 100);
}

// The parameter order differs from the order of the fields: italic comes before width and slant
// here because tests set it most. The file stays unset until a test assigns one.
FontMember member(std::string name, std::optional<double> weight, bool italic = false, double width = 0,
                  double slant = 0) {
  return FontMember{name, name + " style", weight, width, slant, italic};
}

TEST(FontFaces, recordsKeepFamilyOrderAndCarryTheNamesThePageNeeds) {
  auto faces = FontFaces::records({member("Regular", 0.0), member("Italic", 0.0, true), member("Bold", 0.4),
                                   member("BoldItalic", 0.4, true)});
  json::Array expected{
      json::Object{{"label", "Regular style"}, {"postscript", "Regular"}, {"weight", 400}, {"italic", false}},
      json::Object{{"label", "Italic style"}, {"postscript", "Italic"}, {"weight", 400}, {"italic", true}},
      json::Object{{"label", "Bold style"}, {"postscript", "Bold"}, {"weight", 700}, {"italic", false}},
      json::Object{{"label", "BoldItalic style"}, {"postscript", "BoldItalic"}, {"weight", 700}, {"italic", true}},
  };
  // Comparing whole values makes an additional or missing key fail too, not just a wrong one.
  EXPECT_EQ(json::Value(faces), json::Value(expected));
}

TEST(FontFaces, recordsFilterWidthWeightlessAndRepeatedKeys) {
  struct Case {
    const char* name;
    FontMember candidate;
    bool kept;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"condensed", member("Condensed", 0.4, false, -0.2), false},
      {"nearly normal width", member("Narrow", 0.4, false, -0.04), true},
      {"width at the limit", member("Limit", 0.4, false, 0.05), false},
      {"width not a number", member("NaNWidth", 0.4, false, nan), false},
      {"no weight", member("NoWeight", std::nullopt), false},
      {"weight not a number", member("NaNWeight", nan), false},
      {"slant past the limit", member("Slanted", 0.4, false, 0, 0.03), true},
      {"same key as an earlier face", member("Book", 0.0), false},
  };
  for (const auto& c : cases) {
    // Regular goes first and takes weight 400 upright. Book has the same trait and is therefore
    // dropped, while the other candidates can only be dropped for their own width or weight.
    auto faces = FontFaces::records({member("Regular", 0.0), c.candidate});
    ASSERT_EQ(faces.size(), c.kept ? 2u : 1u) << c.name;
    EXPECT_EQ(faces[0].as_object().at("postscript"), "Regular") << c.name;
  }
  // Both have trait 0, so they survive together only because slant feeds the italic half of the
  // key: 0.02 stays upright, and -0.03 counts as italic whatever its sign.
  auto slight = FontFaces::records({member("Slight", 0.0, false, 0, 0.02), member("Leaning", 0.0, false, 0, -0.03)});
  ASSERT_EQ(slight.size(), 2u);
  EXPECT_EQ(slight[0].as_object().at("italic"), false);
  EXPECT_EQ(slight[1].as_object().at("italic"), true);
}

TEST(FontFaces, filesCarryTheBytesOfEachFaceWithinBounds) {
  testing::TempFolder dir;
  const auto file = [&](const std::string& name, std::size_t size, char fill) {
    return testing::writeFile(dir / name, std::string(size, fill));
  };
  // Takes the member by value, so the file and index are set on a copy that is handed back.
  const auto with = [](FontMember m, std::filesystem::path path, int index = 0) {
    m.file = std::move(path);
    m.index = index;
    return m;
  };
  // Two of these fit the family's bound, three do not.
  const auto big = FontFaces::kMaxFilesBytes / 3 + 1;
  // Type1 shares weight 400 upright with Regular and comes first, so a skipped file must not claim
  // the pair. With a bound of 10 bytes, big would be 4: two make 8, three make 12.
  auto files = FontFaces::files({
      with(member("Type1", 0.0), file("Regular.pfb", 3, 't')),                      // not OpenType: left out
      with(member("Regular", 0.0), file("Regular.ttf", 3, 'r')),
      with(member("Regular2", 0.0), file("Regular2.ttf", 3, 'x')),                  // same pair: left out
      with(member("Italic", 0.0, true), file("Fonts.ttc", 3, 'c'), 1),               // inside a collection: with its index
      with(member("Bold", 0.4), dir / "missing.ttf"),                                 // unreadable
      with(member("Light", -0.4), file("Huge.ttf", FontFaces::kMaxFileBytes + 1, 'h')),  // over the file bound
      with(member("Medium", 0.23), file("A.ttf", big, 'a')),
      with(member("Semi", 0.3), file("B.ttf", big, 'b')),
      with(member("Heavy", 0.62), file("C.ttf", big, 'c')),                           // over the family bound
      member("Black", 0.56),                                                          // no file
  });
  // Regular, Italic, Medium and Semi remain, in that order; the indexing below relies on this
  // count.
  ASSERT_EQ(files.size(), 4u);
  const auto& first = files[0].as_object();
  EXPECT_EQ(first.at("weight"), json::Value(400));
  EXPECT_EQ(first.at("italic"), json::Value(false));
  EXPECT_EQ(first.at("index"), json::Value(0));
  // The fill letter tells which file was read: "rrr" is Regular, not Type1 or Regular2.
  EXPECT_EQ(first.at("data"), json::Value(Base64::encode("rrr")));
  const auto& collected = files[1].as_object();
  EXPECT_EQ(collected.at("italic"), json::Value(true));
  EXPECT_EQ(collected.at("index"), json::Value(1));
  EXPECT_EQ(collected.at("data"), json::Value(Base64::encode("ccc")));
  EXPECT_EQ(files[2].as_object().at("weight"), json::Value(500));
  EXPECT_EQ(files[3].as_object().at("weight"), json::Value(600));
}

}  // namespace
}  // namespace zorla
