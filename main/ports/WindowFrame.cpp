/*
 * Writes a frame as brace text, reads such text back, and fits or centres a frame on a list of
 * screens. Reading scans for up to four numbers and skips the characters between them, so the
 * braces themselves are not checked. Fitting and centring build a new frame and return the old one
 * as it is when the list is empty.
 */
#include "main/ports/WindowFrame.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace zorla {

namespace {
// Infinity and NaN are written as 0. The format keeps six significant digits, so 1234.567 becomes
// 1234.57.
std::string number(double v) {
  if (!std::isfinite(v)) v = 0;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

bool startsNumber(std::string_view text, std::size_t i) {
  char c = text[i];
  if (c >= '0' && c <= '9') return true;
  if ((c == '-' || c == '+' || c == '.') && i + 1 < text.size()) {
    char d = text[i + 1];
    return (d >= '0' && d <= '9') || (c != '.' && d == '.');
  }
  return false;
}

double overlap(const WindowFrame& a, const WindowFrame& b) {
  double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return (w > 0 && h > 0) ? w * h : 0;
}
}  // namespace

std::string WindowFrame::toString() const {
  return "{{" + number(x) + ", " + number(y) + "}, {" + number(width) + ", " + number(height) + "}}";
}

WindowFrame WindowFrame::fromString(std::string_view text) {
  double values[4] = {0, 0, 0, 0};
  int found = 0;
  std::size_t i = 0;
  while (i < text.size() && found < 4) {
    if (!startsNumber(text, i)) {
      ++i;
      continue;
    }
    std::size_t start = i;
    if (text[i] == '+') ++start, ++i;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), v);
    // Text such as "-.x" passes startsNumber but does not parse; stepping one character on keeps
    // the loop moving.
    if (ec == std::errc::invalid_argument) {
      ++i;
      continue;
    }
    // A number beyond double range reads as 0, like any other unusable one.
    values[found++] = (ec == std::errc() && std::isfinite(v)) ? v : 0;
    i = static_cast<std::size_t>(end - text.data());
  }
  return {values[0], values[1], values[2], values[3]};
}

WindowFrame WindowFrame::constrainedTo(const std::vector<WindowFrame>& screens) const {
  if (screens.empty()) return *this;
  const WindowFrame* best = &screens.front();
  double bestArea = 0;
  for (const auto& s : screens) {
    double a = overlap(*this, s);
    // Strictly greater, so on equal overlap the earlier screen wins.
    if (a > bestArea) bestArea = a, best = &s;
  }
  WindowFrame f = *this;
  f.width = std::clamp(f.width, 0.0, best->width);
  f.height = std::clamp(f.height, 0.0, best->height);
  // The size is clamped first, so the upper bound here is not below the lower one. On a screen
  // from 0 to 1000, a frame at 900 with width 300 moves to 700.
  f.x = std::clamp(f.x, best->x, best->x + best->width - f.width);
  f.y = std::clamp(f.y, best->y, best->y + best->height - f.height);
  return f;
}

WindowFrame WindowFrame::centredOn(const std::vector<WindowFrame>& screens) const {
  if (screens.empty()) return *this;
  const auto& s = screens.front();
  return {s.x + std::floor((s.width - width) / 2), s.y + std::floor((s.height - height) / 2), width, height};
}

}  // namespace zorla
