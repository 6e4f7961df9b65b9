#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding). The decoder is strict:
// white space, line breaks, a missing or misplaced "=" and any character
// outside the alphabet make the whole text undecodable.
#include <optional>
#include <string>
#include <string_view>

namespace zorla::Base64 {

std::string encode(std::string_view bytes);

// nullopt when `text` is not strict standard Base64. The empty text decodes to
// no bytes.
std::optional<std::string> decode(std::string_view text);

}  // namespace zorla::Base64
