#pragma once
// The hexadecimal text the page receives for colours that come from the
// desktop, and their conversions. Conversions work on extended values: a
// colour outside the target gamut converts to components below 0 or above 1
// instead of failing, and the hex text clips.
#include <optional>
#include <string>

#include "main/ports/ScreenColor.h"

namespace zorla {

namespace ScreenColors {

// "#rrggbb": each component below 0 or not a number is 00, else
// min(c, 1) × 255 rounded half away from zero.
std::string hex(double red, double green, double blue);
std::string hex(const ScreenColor& color);

// The same colour in `target` (D65 white in both spaces); nullopt when a
// component is not finite.
std::optional<ScreenColor> convert(const ScreenColor& color, ColorSpace target);

// The hex text of the colour in `target`; nullopt when it does not convert.
std::optional<std::string> hexIn(const ScreenColor& color, ColorSpace target);

}  // namespace ScreenColors

}  // namespace zorla
