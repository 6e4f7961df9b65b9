#pragma once
// Wide-gamut colour as the self-tests check it, with lcms2: an RGB space
// given by its primaries, white and tone curve, what a colour of it shows on
// an sRGB display, and whether an embedded ICC profile describes it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zorla {

struct SmokeRgbSpace {
  // Chromaticities (x, y) of red, green and blue.
  std::array<std::array<double, 2>, 3> primaries;
  std::array<double, 2> white;
  // The tone curve as ICC's parametric function 3: g, a, b, c, d.
  std::array<double, 5> curve;
};

inline constexpr SmokeRgbSpace kSmokeDisplayP3{
    {{{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}}},
    {0.3127, 0.3290},
    {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}};

// Profiles larger than this are not handed to lcms2.
inline constexpr std::size_t kSmokeProfileMaxBytes = std::size_t{4} << 20;

// The colour (components 0…1 in `space`) converted to sRGB with relative
// colorimetric intent, clamped to 0…1, × 255 rounded half away from zero.
// None when the conversion cannot be made.
std::optional<std::array<int, 3>> smokeOnSrgbDisplay(const SmokeRgbSpace& space, std::array<double, 3> color);

// Whether `icc` opens as an RGB profile whose white point and colorants are
// within 0.002 of a profile built for `space`, with `space`'s parametric
// curve on all three channels.
bool smokeProfileDescribes(const SmokeRgbSpace& space, std::span<const std::uint8_t> icc);

}  // namespace zorla
