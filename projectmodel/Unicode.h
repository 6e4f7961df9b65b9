#pragma once
// Canonical-equivalence equality and hashing: ids, parent ids, fixed words and
// de-duplicated names compare equal when their NFC forms are equal.
#include <cstddef>
#include <string>
#include <string_view>

namespace zorla::unicode {

// NFC form of UTF-8 text; text that is not valid UTF-8 is returned unchanged.
std::string nfc(std::string_view utf8);
bool canonicalEquals(std::string_view a, std::string_view b);

struct CanonicalHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const;
};
struct CanonicalEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return canonicalEquals(a, b); }
};

}  // namespace zorla::unicode
