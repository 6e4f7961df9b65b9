/*
 * Splits a shortcut label into a modifier mask and a key. fromLabel reads the mask first and
 * builds the key only if the mask holds Command or Control; keyOf then strips the modifier glyphs,
 * lower-cases the rest and maps special keys. "⌘⇧G" gives "g" with Command and Shift.
 */
#include "main/menus/Accelerator.h"

#include <utf8proc.h>

#include <array>
#include <utility>

#include "main/menus/MenuModel.h"
#include "projectmodel/Utf8.h"

namespace zorla::Accelerator {

namespace {

// The search resumes where the erased text stood, so adjacent repeats go too. `what` must not be
// empty, or the loop would never end.
void removeAll(std::string& text, std::string_view what) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

}  // namespace

std::uint32_t modifiersOf(std::string_view label) {
  std::uint32_t mask = 0;
  if (label.find(kCommandGlyph) != std::string_view::npos) mask |= MenuModifier::kCommand;
  if (label.find(kControlGlyph) != std::string_view::npos) mask |= MenuModifier::kControl;
  if (label.find(kOptionGlyph) != std::string_view::npos) mask |= MenuModifier::kOption;
  if (label.find(kShiftGlyph) != std::string_view::npos) mask |= MenuModifier::kShift;
  return mask;
}

std::string lowercased(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    auto d = utf8::decode(text);
    if (!d.valid) {
      // Bytes that are no scalar are kept as they came.
      out.append(text.substr(0, d.length));
    } else if (d.scalar == 0x130) {
      // The one unconditional lower-case mapping to more than one scalar.
      out += "i\u0307";
    } else {
      utf8::append(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(d.scalar))));
    }
    text.remove_prefix(d.length);
  }
  return out;
}

std::string keyOf(std::string_view label) {
  std::string rest(label);
  for (auto glyph : {kCommandGlyph, kControlGlyph, kOptionGlyph, kShiftGlyph}) removeAll(rest, glyph);
  rest = lowercased(rest);
  // Each test looks at what the previous one left; only a whole remainder maps.
  static const std::array<std::pair<std::string_view, std::string_view>, 9> kMapped = {{
      {"\u21B5", MenuKey::kReturn},
      {"\u2190", MenuKey::kLeftArrow},
      {"\u2192", MenuKey::kRightArrow},
      {"\u2191", MenuKey::kUpArrow},
      {"\u2193", MenuKey::kDownArrow},
      {"\u232B", MenuKey::kBackspace},
      {"+", "="},
      {"\u2212", "-"},
      {"\u2013", "-"},
  }};
  // The whole remainder must match: "⌘+" leaves "+" and becomes "=", while a longer remainder such
  // as "f+" stays as it is.
  for (const auto& [from, to] : kMapped) {
    if (rest == from) rest = std::string(to);
  }
  return rest;
}

KeyEquivalent fromLabel(std::string_view label) {
  std::uint32_t mask = modifiersOf(label);
  // A label with only Option or Shift, such as "⇧A", yields an empty key and mask 0.
  if (!(mask & (MenuModifier::kCommand | MenuModifier::kControl))) return {};
  return {keyOf(label), mask};
}

}  // namespace zorla::Accelerator
