/*
 * Decodes and encodes UTF-8 one scalar at a time. The validating, counting and cutting functions
 * all step through text by the length decode() reports, so they agree on where each sequence ends.
 * That length is at least 1 even for invalid input, which is what makes their loops finish.
 */
#include "projectmodel/Utf8.h"

#include <cassert>

namespace zorla::utf8 {

namespace {
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

Decoded decode(std::string_view text) {
  assert(!text.empty());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const unsigned char c0 = s[0];
  if (c0 < 0x80) return {c0, 1, true};

  std::size_t length = 0;
  char32_t scalar = 0;
  // The second byte's range rules out overlong forms, surrogates and values
  // above U+10FFFF in one place.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    length = 2;
    scalar = c0 & 0x1F;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    length = 3;
    scalar = c0 & 0x0F;
    // E0 followed by 80 to 9F would encode a value below U+0800, which belongs in two bytes.
    if (c0 == 0xE0) lo = 0xA0;
    // ED followed by A0 or more would encode a surrogate, from U+D800 up.
    if (c0 == 0xED) hi = 0x9F;
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    length = 4;
    scalar = c0 & 0x07;
    // F0 needs 90 or more to reach U+10000, and F4 followed by 8F ends at U+10FFFF.
    if (c0 == 0xF0) lo = 0x90;
    if (c0 == 0xF4) hi = 0x8F;
  } else {
    // A stray continuation byte, or a byte that can start no sequence, is skipped alone.
    return {0, 1, false};
  }

  for (std::size_t i = 1; i < length; ++i) {
    // Text that ends inside a sequence is invalid, and the bytes present are skipped together.
    if (i >= n) return {0, i, false};
    const unsigned char c = s[i];
    const bool inRange = i == 1 ? (c >= lo && c <= hi) : continuation(c);
    // Skip the bytes that were a plausible start, so the next decode begins
    // at the byte that broke the sequence.
    if (!inRange) return {0, i, false};
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    scalar = (scalar << 6) | (c & 0x3F);
  }
  return {scalar, length, true};
}

void append(std::string& out, char32_t scalar) {
  if ((scalar >= 0xD800 && scalar <= 0xDFFF) || scalar > 0x10FFFF) scalar = 0xFFFD;
  if (scalar < 0x80) {
    out.push_back(static_cast<char>(scalar));
  } else if (scalar < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
    out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
  } else if (scalar < 0x10000) {
    // The reverse of decode(): U+20AC splits into 0x2, 0x02 and 0x2C, giving E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
    out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
    out.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
  }
}

bool isValid(std::string_view text) {
  while (!text.empty()) {
    Decoded d = decode(text);
    if (!d.valid) return false;
    text.remove_prefix(d.length);
  }
  return true;
}

std::size_t scalarCount(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    text.remove_prefix(decode(text).length);
    ++count;
  }
  return count;
}

std::string_view prefix(std::string_view text, std::size_t count) {
  std::size_t offset = 0;
  for (std::size_t i = 0; i < count && offset < text.size(); ++i) {
    // Advances by whole sequences, so the cut never falls inside a valid scalar. An invalid run
    // uses up one of the count.
    offset += decode(text.substr(offset)).length;
  }
  return text.substr(0, offset);
}

}  // namespace zorla::utf8
