// Wide-gamut colour checks: the sRGB display colour of a colour in an RGB
// space, and whether an embedded profile describes that space.
#include "main/selftest/SmokeColor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <lcms2.h>

namespace zorla {
namespace {

using Rgb = std::array<int, 3>;

// Display P3 with other primaries. White point and curve stay the same, so a different result can
// only come from the primaries.
SmokeRgbSpace withPrimaries(std::array<std::array<double, 2>, 3> primaries) {
  SmokeRgbSpace space = kSmokeDisplayP3;
  space.primaries = primaries;
  return space;
}

const SmokeRgbSpace kSrgbPrimaries = withPrimaries({{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}});
const SmokeRgbSpace kGamma22 = [] {
  SmokeRgbSpace space = kSmokeDisplayP3;
  // As parameters g, a, b, c, d of the parametric curve, these reduce (a * x + b)^g to x^2.2, with
  // no linear part near black.
  space.curve = {2.2, 1, 0, 0, 0};
  return space;
}();

TEST(SmokeColorTest, displayColoursOfAnRgbSpace) {
  struct Case {
    const char* name;
    SmokeRgbSpace space;
    std::array<double, 3> color;
    Rgb expected;
  };
  // With sRGB primaries the conversion changes nothing, so the expected bytes are the components
  // times 255: 0.2, 0.6 and 0.4 give 51, 153 and 102. The P3 greens lie outside sRGB, which is why
  // their red is clipped to 0.
  const Case cases[] = {
      // Measured: the web view's snapshot shows these.
      {"P3 test green clips", kSmokeDisplayP3, {0.2, 0.8, 26.0 / 255.0}, {0, 208, 0}},
      {"P3 (0.2, 0.6, 0.4)", kSmokeDisplayP3, {0.2, 0.6, 0.4}, {0, 156, 97}},
      {"P3 white stays white", kSmokeDisplayP3, {1, 1, 1}, {255, 255, 255}},
      {"P3 black", kSmokeDisplayP3, {0, 0, 0}, {0, 0, 0}},
      // A wrong primary or curve shows in the result.
      {"sRGB primaries are sRGB", kSrgbPrimaries, {0.2, 0.6, 0.4}, {51, 153, 102}},
      {"a 2.2 power curve", kGamma22, {0.2, 0.6, 0.4}, {0, 157, 97}},
  };
  for (const auto& c : cases) {
    auto rgb = smokeOnSrgbDisplay(c.space, c.color);
    ASSERT_TRUE(rgb.has_value()) << c.name;
    EXPECT_EQ(*rgb, c.expected) << c.name;
  }
  // Only red moves here, from Display P3's (0.68, 0.32) to (0.70, 0.30). The result must differ
  // from the P3 row for the same colour, or the red primary would have no effect.
  EXPECT_NE(smokeOnSrgbDisplay(withPrimaries({{{0.70, 0.30}, {0.265, 0.690}, {0.150, 0.060}}}), {0.2, 0.6, 0.4}),
            (Rgb{0, 156, 97}))
      << "another red primary";
}

// Serialises the profile and closes it, so the caller must not use the handle again. A null
// profile, or one whose size can't be found, gives an empty vector.
std::vector<std::uint8_t> saved(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  std::vector<std::uint8_t> out;
  // With a null buffer the call only stores the needed size; the second call writes the bytes.
  if (profile && cmsSaveProfileToMem(profile, nullptr, &size)) {
    out.resize(size);
    cmsSaveProfileToMem(profile, out.data(), &size);
  }
  if (profile) cmsCloseProfile(profile);
  return out;
}

// A matrix-and-curves profile of the space, as another program would write it.
std::vector<std::uint8_t> profileOf(const SmokeRgbSpace& space) {
  cmsCIExyY white{space.white[0], space.white[1], 1};
  cmsCIExyYTRIPLE primaries{{space.primaries[0][0], space.primaries[0][1], 1},
                            {space.primaries[1][0], space.primaries[1][1], 1},
                            {space.primaries[2][0], space.primaries[2][1], 1}};
  // Type 4 reads five parameters, so the space's curve must hold at least that many, in the order
  // g, a, b, c, d.
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, space.curve.data());
  // All three channels share one curve object, so it is freed once, after the profile has been
  // written out.
  cmsToneCurve* curves[3] = {curve, curve, curve};
  auto bytes = saved(cmsCreateRGBProfile(&white, &primaries, curves));
  cmsFreeToneCurve(curve);
  return bytes;
}

TEST(SmokeColorTest, aProfileDescribesTheSpaceOnlyWithItsColorantsAndCurves) {
  auto p3 = profileOf(kSmokeDisplayP3);
  ASSERT_FALSE(p3.empty());
  auto truncated = p3;
  truncated.resize(p3.size() / 2);
  std::string text = "not a profile";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> icc;
    bool describes;
  };
  // Two of the profiles are half right: one has the P3 primaries with another curve, the other has
  // the curve with other primaries. Comparing just one of the two parts would accept one of them.
  const Case cases[] = {
      {"Display P3", p3, true},
      {"sRGB", saved(cmsCreate_sRGBProfile()), false},
      {"P3 primaries with a 2.2 curve", profileOf(kGamma22), false},
      {"sRGB primaries with the sRGB curve", profileOf(kSrgbPrimaries), false},
      {"gray", saved(cmsCreateGrayProfile(cmsD50_xyY(), cmsBuildGamma(nullptr, 2.2))), false},
      {"truncated", truncated, false},
      {"text", std::vector<std::uint8_t>(text.begin(), text.end()), false},
      {"empty", {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(smokeProfileDescribes(kSmokeDisplayP3, c.icc), c.describes) << c.name;
}

}  // namespace
}  // namespace zorla
