#pragma once
// Colour texts of layers and pages ("#rgb", "#rrggbbaa", "rgb(…)", "rgba(…)")
// turned into sRGB colours. No colour names.
#include <optional>
#include <string_view>

namespace zorla {

// An sRGB colour. Channels are not clamped (rgb(300, 0, 0) has r = 300/255),
// but every component is finite.
struct Color {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 1;
  bool operator==(const Color&) const = default;
};

namespace IxaColor {

// Nothing for an absent, empty, "none", "transparent" or unrecognised text.
// `opacity` multiplies the alpha the text gives; a result that would not be
// finite is nothing too.
std::optional<Color> parse(std::optional<std::string_view> text, double opacity = 1);

}  // namespace IxaColor
}  // namespace zorla
