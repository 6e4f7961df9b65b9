/*
 * Reads a colour text in two steps: it is trimmed and folded to lower case, then its first
 * characters choose the hexadecimal or the functional reader. Both scale channels by 255, multiply
 * the alpha by the caller's opacity and pass the result through one finiteness check. Whatever
 * fits neither form gives nullopt.
 */
#include "projectmodel/IxaColor.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "projectmodel/Decimal.h"

namespace zorla::IxaColor {

namespace {

// Horizontal white space: tab and the Unicode space separators (never line breaks).
constexpr std::string_view kSpaces[] = {
    " ", "\t", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005",
    "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u202F", "\u205F", "\u3000"};

// Most of these spaces are several bytes long in UTF-8, so whole sequences are compared and
// removed. A round tries each space once in table order; mixed runs may need more rounds, and the
// loop ends when one removes nothing.
std::string_view trimSpaces(std::string_view s) {
  bool changed = true;
  while (changed && !s.empty()) {
    changed = false;
    for (std::string_view sp : kSpaces) {
      if (s.starts_with(sp)) {
        s.remove_prefix(sp.size());
        changed = true;
      }
      if (s.ends_with(sp)) {
        s.remove_suffix(sp.size());
        changed = true;
      }
    }
  }
  return s;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // upper case was folded away before
}

// Catches a NaN or infinite `opacity` as well, since it has been multiplied into the alpha by now.
std::optional<Color> finished(Color c) {
  if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b) || !std::isfinite(c.a)) {
    return std::nullopt;
  }
  return c;
}

std::optional<Color> parseHex(std::string_view digits, double opacity) {
  std::string full;
  if (digits.size() == 3 || digits.size() == 4) {
    // The short forms double each digit: "f80" becomes "ff8800".
    for (char c : digits) full.append(2, c);
  } else if (digits.size() == 6 || digits.size() == 8) {
    full = digits;
  } else {
    return std::nullopt;
  }
  std::uint32_t bytes[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < full.size(); ++i) {
    int v = hexValue(full[i]);
    if (v < 0) return std::nullopt;
    // Clears the preset before the first digit of a byte. Without this an alpha of "80" would
    // build on 255 and give 65408 instead of 128.
    if (i % 2 == 0) bytes[i / 2] = 0;
    bytes[i / 2] = bytes[i / 2] * 16 + static_cast<std::uint32_t>(v);
  }
  return finished({bytes[0] / 255.0, bytes[1] / 255.0, bytes[2] / 255.0, opacity * (bytes[3] / 255.0)});
}

std::optional<Color> parseFunctional(std::string_view text, double opacity) {
  std::size_t open = text.find('(');
  std::size_t close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || open >= close) return std::nullopt;
  std::string_view inner = text.substr(open + 1, close - open - 1);

  std::vector<double> numbers;
  std::size_t start = 0;
  // Runs one step past the end so that the last piece is converted too. Adjacent separators make
  // empty pieces, which are skipped: "255, 0, 0 / 0.5" gives four numbers.
  for (std::size_t i = 0; i <= inner.size(); ++i) {
    if (i < inner.size() && inner[i] != ' ' && inner[i] != ',' && inner[i] != '/') continue;
    if (i > start) {
      // Pieces such as "50%" do not convert and are passed over.
      if (auto v = decimal::parse(inner.substr(start, i - start))) numbers.push_back(*v);
      if (numbers.size() == 4) break;  // later numbers are ignored
    }
    start = i + 1;
  }
  if (numbers.size() < 3) return std::nullopt;
  // The fourth number is used as a fraction, not divided by 255.
  double alpha = numbers.size() >= 4 ? numbers[3] : 1.0;
  return finished({numbers[0] / 255.0, numbers[1] / 255.0, numbers[2] / 255.0, opacity * alpha});
}

}  // namespace

std::optional<Color> parse(std::optional<std::string_view> text, double opacity) {
  if (!text) return std::nullopt;
  std::string lower(trimSpaces(*text));
  // Only ASCII letters matter to the forms below; anything else fails them anyway.
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower.empty() || lower == "none" || lower == "transparent") return std::nullopt;
  std::string_view s = lower;
  if (s.starts_with('#')) return parseHex(s.substr(1), opacity);
  if (s.starts_with("rgb")) return parseFunctional(s, opacity);
  return std::nullopt;
}

}  // namespace zorla::IxaColor
