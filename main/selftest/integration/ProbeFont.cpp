/*
 * Renames a font family directly in the file's bytes: utf16be widens both names, and renamed
 * overwrites each match in place.
 */
#include "main/selftest/integration/ProbeFont.h"

#include <cassert>

namespace zorla::ProbeFont {

std::string utf16be(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    out.push_back('\0');
    out.push_back(c);
  }
  return out;
}

std::string renamed(std::string font, std::string_view from, std::string_view to) {
  assert(from.size() == to.size() && !from.empty());
  const std::string needle = utf16be(from), replacement = utf16be(to);
  // Resuming past the replacement keeps the loop finite even when `to` equals `from`.
  for (auto at = font.find(needle); at != std::string::npos; at = font.find(needle, at + needle.size())) {
    font.replace(at, needle.size(), replacement);
  }
  return font;
}

}  // namespace zorla::ProbeFont
