#pragma once
// A window's frame in screen points, origin at the top left of the screen
// area, y growing downwards. Stored in a session as the brace text
// "{{x, y}, {width, height}}"; reading that text back is lenient, like the
// platform it came from: numbers are taken in order and missing ones are 0.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorla {

struct WindowFrame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  std::string toString() const;
  static WindowFrame fromString(std::string_view text);

  // The frame moved so that it lies on one of `screens` (the one it overlaps
  // most, else the first), shrunk to fit that screen when it is larger. With
  // no screens the frame is returned unchanged.
  WindowFrame constrainedTo(const std::vector<WindowFrame>& screens) const;
  // The frame of the same size centred on the first screen.
  WindowFrame centredOn(const std::vector<WindowFrame>& screens) const;
  // A cascade step: right and down by `by` points.
  WindowFrame offset(double by) const { return {x + by, y + by, width, height}; }

  bool operator==(const WindowFrame&) const = default;
};

}  // namespace zorla
