/*
 * Turns colour components into hex text and converts colours between two RGB spaces by way of
 * linear light and CIE XYZ. convert decodes the transfer curve, applies one matrix into XYZ and
 * another out of it, then encodes again; hexIn feeds that result to hex. Clipping happens only in
 * channel, on the way to text, so convert's own result keeps the components that lie outside the
 * target gamut.
 */
#include "main/color/ScreenColor.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace zorla::ScreenColors {

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;
using Vector = std::array<double, 3>;

// Linear RGB to and from CIE XYZ, both spaces with the D65 white point.
constexpr Matrix kSrgbToXyz = {{{506752.0 / 1228815, 87881.0 / 245763, 12673.0 / 70218},
                                {87098.0 / 409605, 175762.0 / 245763, 12673.0 / 175545},
                                {7918.0 / 409605, 87881.0 / 737289, 1001167.0 / 1053270}}};
constexpr Matrix kXyzToSrgb = {{{12831.0 / 3959, -329.0 / 214, -1974.0 / 3959},
                                {-851781.0 / 878810, 1648619.0 / 878810, 36519.0 / 878810},
                                {705.0 / 12673, -2585.0 / 12673, 705.0 / 667}}};
constexpr Matrix kP3ToXyz = {{{608311.0 / 1250200, 189793.0 / 714400, 198249.0 / 1000160},
                              {35783.0 / 156275, 247089.0 / 357200, 198249.0 / 2500400},
                              {0.0, 32229.0 / 714400, 5220557.0 / 5000800}}};
constexpr Matrix kXyzToP3 = {{{446124.0 / 178915, -333277.0 / 357830, -72051.0 / 178915},
                              {-14852.0 / 17905, 63121.0 / 35810, 423.0 / 17905},
                              {11844.0 / 330415, -50337.0 / 660830, 316169.0 / 330415}}};

Vector times(const Matrix& m, const Vector& v) {
  Vector out{};
  for (std::size_t r = 0; r < 3; ++r) out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
  return out;
}

// Both spaces share the sRGB transfer curve; negative values mirror it so
// out-of-gamut colours survive the round trip.
double toLinear(double c) {
  const double a = std::fabs(c);
  // The curve works on the magnitude because pow of a negative base with the exponent 2.4 is NaN.
  // 0.5 becomes about 0.214, and -0.5 becomes about -0.214.
  const double linear = a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4);
  return std::copysign(linear, c);
}

double toEncoded(double c) {
  const double a = std::fabs(c);
  // The inverse of toLinear: the switch point 0.0031308 is 0.04045 / 12.92, so both directions
  // change branch at the same colour.
  const double encoded = a <= 0.0031308 ? a * 12.92 : 1.055 * std::pow(a, 1 / 2.4) - 0.055;
  return std::copysign(encoded, c);
}

int channel(double c) {
  // NaN has to be caught here, since fmin(NaN, 1.0) yields 1.0 and would come out as ff.
  if (std::isnan(c) || c < 0) return 0;
  return static_cast<int>(std::lround(std::fmin(c, 1.0) * 255));
}

}  // namespace

std::string hex(double red, double green, double blue) {
  // One "#", six digits and the final NUL fill the eight bytes exactly; channel stays within 0 to
  // 255, so no component needs a third digit.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(red), channel(green), channel(blue));
  return text;
}

std::string hex(const ScreenColor& color) { return hex(color.red, color.green, color.blue); }

std::optional<ScreenColor> convert(const ScreenColor& color, ColorSpace target) {
  if (!std::isfinite(color.red) || !std::isfinite(color.green) || !std::isfinite(color.blue)) return std::nullopt;
  // Returned as it is, so no rounding error from a needless round trip; the finite check above
  // still applies.
  if (color.space == target) return color;
  const Vector linear{toLinear(color.red), toLinear(color.green), toLinear(color.blue)};
  const bool fromSrgb = color.space == ColorSpace::sRGB;
  const Vector xyz = times(fromSrgb ? kSrgbToXyz : kP3ToXyz, linear);
  const Vector out = times(target == ColorSpace::sRGB ? kXyzToSrgb : kXyzToP3, xyz);
  return ScreenColor{target, toEncoded(out[0]), toEncoded(out[1]), toEncoded(out[2])};
}

std::optional<std::string> hexIn(const ScreenColor& color, ColorSpace target) {
  auto converted = convert(color, target);
  if (!converted) return std::nullopt;
  return hex(*converted);
}

}  // namespace zorla::ScreenColors
