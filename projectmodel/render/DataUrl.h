#pragma once
// Embedded images arrive as data URLs. Only base64 data URLs of a raster image
// type are taken; SVG is refused by name here and by content in the decoder.
#include <optional>
#include <string>
#include <string_view>

namespace zorla::DataUrl {

// The decoded bytes of "data:image/…;base64,<strict base64>", or nothing when
// the text does not begin with "data:image/", begins with "data:image/svg",
// has no comma, has a header that does not end in ";base64", or carries
// anything but strict standard base64 after the first comma.
std::optional<std::string> imageBytes(std::string_view text);

}  // namespace zorla::DataUrl
