// The export group reads the page's SVG files with libxml2 to judge them
// well-formed: any bytes must give an answer without crashing, leaking or
// reaching outside entities, and the same bytes must give the same answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "main/selftest/SmokeXml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  bool first = zorla::SmokeXml::wellFormed(bytes);
  if (zorla::SmokeXml::wellFormed(bytes) != first) std::abort();
  return 0;
}
