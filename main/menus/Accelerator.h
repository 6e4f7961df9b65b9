#pragma once
// The shortcut grammar of the editor bundle's command table: labels written
// with the modifier glyphs ⌘ ⌃ ⌥ ⇧ and a key ("⌘⇧G", "⌥⌘←", "⌘+"). A label
// with Command or Control becomes a key equivalent; any other label can only
// be shown beside the item's title.
#include <cstdint>
#include <string>
#include <string_view>

namespace zorla::Accelerator {

inline constexpr std::string_view kCommandGlyph = "\u2318";
inline constexpr std::string_view kControlGlyph = "\u2303";
inline constexpr std::string_view kOptionGlyph = "\u2325";
inline constexpr std::string_view kShiftGlyph = "\u21E7";

struct KeyEquivalent {
  std::string key;
  std::uint32_t mask = 0;
  bool operator==(const KeyEquivalent&) const = default;
};

// The modifier flags whose glyphs occur anywhere in `label`.
std::uint32_t modifiersOf(std::string_view label);
// The key part: the label without its glyphs, lower-cased, then with the
// arrow, return, backspace, "+" and minus glyphs mapped to the characters
// key equivalents use. Any other text is kept as it is.
std::string keyOf(std::string_view label);
// Key equivalent and mask of a label; empty key and no modifiers unless the
// label holds Command or Control.
KeyEquivalent fromLabel(std::string_view label);

// Full lower-casing of UTF-8 text, scalar by scalar (İ becomes i + U+0307).
std::string lowercased(std::string_view text);

}  // namespace zorla::Accelerator
