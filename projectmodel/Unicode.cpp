#include "projectmodel/Unicode.h"

#include <utf8proc.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace zorla::unicode {

namespace {
bool isAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

struct FreeDeleter {
  void operator()(utf8proc_uint8_t* p) const { std::free(p); }
};
}  // namespace

std::string nfc(std::string_view utf8) {
  // ASCII is its own NFC form, and nearly every id and name is ASCII.
  if (isAscii(utf8)) return std::string(utf8);
  utf8proc_uint8_t* out = nullptr;
  // With an explicit length (no NULLTERM) an embedded NUL is an ordinary scalar.
  utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                                    static_cast<utf8proc_ssize_t>(utf8.size()), &out,
                                    static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  std::unique_ptr<utf8proc_uint8_t, FreeDeleter> owned(out);
  if (n < 0) return std::string(utf8);
  return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

bool canonicalEquals(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (isAscii(a) && isAscii(b)) return false;
  return nfc(a) == nfc(b);
}

std::size_t CanonicalHash::operator()(std::string_view s) const {
  if (isAscii(s)) return std::hash<std::string_view>{}(s);
  return std::hash<std::string>{}(nfc(s));
}

}  // namespace zorla::unicode
