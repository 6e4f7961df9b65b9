#pragma once
// How wide a run of text is in one font file's face, shaped the way a
// browser's canvas shapes it: HarfBuzz over FreeType outlines, no hinting.
#include <filesystem>
#include <optional>
#include <string_view>

namespace zorla::FontAdvance {

// The summed horizontal advance, in pixels, of `text` (UTF-8) set at `px`
// pixels in face `index` of `file`; none when the face cannot be loaded or
// the size is not a positive finite number.
std::optional<double> width(const std::filesystem::path& file, int index, double px, std::string_view text);

}  // namespace zorla::FontAdvance
