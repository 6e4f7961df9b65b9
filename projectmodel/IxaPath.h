#pragma once
// Path data of "path" layers (the SVG-like M/L/H/V/C/Q/Z subset) turned into a
// Path in the layer's own coordinates.
#include <cstddef>
#include <optional>
#include <string_view>

#include "projectmodel/Geometry.h"

namespace zorla::IxaPath {

inline constexpr std::size_t maxBytes = 2'000'000;
inline constexpr double coordinateLimit = 10'000'000;

// Nothing when the text is longer than maxBytes or holds a character that
// cannot begin any token. Otherwise the path up to the first construct that
// is not understood (an unknown command, a bad or out-of-range number, a
// command cut short); an empty or blank text gives an empty path.
std::optional<Path> parse(std::string_view text);

}  // namespace zorla::IxaPath
