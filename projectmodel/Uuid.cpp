/*
 * Makes UUID text from 16 random bytes and checks the form of such text. random() sets the version
 * and variant bits before formatting, while isValid() looks only at length, hyphens and digits.
 */
#include "projectmodel/Uuid.h"

#include <array>
#include <cstdint>

#include "projectmodel/RandomBytes.h"

namespace zorla::Uuid {

namespace {
bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isHyphenAt(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }
}  // namespace

std::string random() {
  std::array<std::uint8_t, 16> bytes{};
  fillRandom(bytes);
  // Replaces the high four bits only, so 0x9C becomes 0x4C and the third group starts with 4.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant

  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // These are byte positions; at two digits a byte they put hyphens at characters 8, 13, 18 and
    // 23, where isHyphenAt() expects them.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

bool isValid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isHyphenAt(i) ? text[i] != '-' : !isHex(text[i])) return false;
  }
  return true;
}

}  // namespace zorla::Uuid
