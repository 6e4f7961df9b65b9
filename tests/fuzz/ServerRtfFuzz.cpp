// Rich text comes from other programs through the clipboard. Whatever it
// holds, the plain text is valid UTF-8, and only a text that does not start
// "{\rtf" or nests too deeply is refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "main/clipboard/RtfText.h"
#include "projectmodel/Utf8.h"

namespace {
void require(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view rtf(reinterpret_cast<const char*>(data), size);
  auto text = zorla::RtfText::plainText(rtf);
  if (!text) {
    require(text.error().code == 7);
    return 0;
  }
  require(rtf.starts_with("{\\rtf"));
  require(zorla::utf8::isValid(*text));
  return 0;
}
