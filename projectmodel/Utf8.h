#pragma once
// UTF-8 by Unicode scalar: strict decoding (no overlong forms, no surrogates,
// nothing above U+10FFFF), encoding, and cutting text at a scalar count.
#include <cstddef>
#include <string>
#include <string_view>

namespace zorla::utf8 {

struct Decoded {
  char32_t scalar = 0;
  // Bytes consumed; for an invalid sequence, the bytes to skip (at least 1).
  std::size_t length = 0;
  bool valid = false;
};

// Decodes the scalar at the start of `text`, which must not be empty.
Decoded decode(std::string_view text);

// Appends the UTF-8 form of a scalar; surrogates and values above U+10FFFF
// are not scalars and append U+FFFD instead.
void append(std::string& out, char32_t scalar);

bool isValid(std::string_view text);

// Scalars in valid text; each invalid byte run counts as the bytes decode() skips.
std::size_t scalarCount(std::string_view text);

// The first `count` scalars of `text` (the whole text when it has fewer).
std::string_view prefix(std::string_view text, std::size_t count);

// Calls f(char32_t) for each valid scalar, skipping invalid sequences.
template <typename F>
void forEachScalar(std::string_view text, F&& f) {
  while (!text.empty()) {
    Decoded d = decode(text);
    if (d.valid) f(d.scalar);
    text.remove_prefix(d.length);
  }
}

}  // namespace zorla::utf8
