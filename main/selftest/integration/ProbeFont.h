#pragma once
// A font of a family nobody has installed, made from a shipped one: every
// family name stored as UTF-16 big-endian (how name records of the Windows
// and Unicode platforms hold it) is replaced by another name of the same
// length. Nothing else changes, so no table moves or needs a new checksum;
// names in other encodings keep the old family.
#include <string>
#include <string_view>

namespace zorla::ProbeFont {

inline constexpr std::string_view kFixture = "fonts/caveat-0.ttf";
inline constexpr std::string_view kFixtureFamily = "Caveat";
inline constexpr std::string_view kFamily = "Qorvin";

// `text` (ASCII) as UTF-16 big-endian.
std::string utf16be(std::string_view text);

// `font` with every UTF-16 big-endian `from` replaced by `to`, searching on
// after each replacement. `from` and `to` must have the same length.
std::string renamed(std::string font, std::string_view from = kFixtureFamily, std::string_view to = kFamily);

}  // namespace zorla::ProbeFont
