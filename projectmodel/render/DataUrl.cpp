/*
 * Filters a data URL by its prefix and header, then passes the text after the first comma to the
 * Base64 decoder, whose result is returned unchanged.
 */
#include "projectmodel/render/DataUrl.h"

#include "projectmodel/Base64.h"

namespace zorla::DataUrl {

std::optional<std::string> imageBytes(std::string_view text) {
  if (!text.starts_with("data:image/") || text.starts_with("data:image/svg")) return std::nullopt;
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  if (!text.substr(0, comma).ends_with(";base64")) return std::nullopt;
  return Base64::decode(text.substr(comma + 1));
}

}  // namespace zorla::DataUrl
