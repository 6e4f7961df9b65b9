#pragma once
// A colour that comes from the desktop (a sampled screen pixel, the accent
// colour), in the space it was read in. main/color/ScreenColor.h converts it.

namespace zorla {

enum class ColorSpace { sRGB, displayP3 };

struct ScreenColor {
  ColorSpace space = ColorSpace::sRGB;
  double red = 0;
  double green = 0;
  double blue = 0;

  bool operator==(const ScreenColor&) const = default;
};

}  // namespace zorla
