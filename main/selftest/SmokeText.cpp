#include "main/selftest/SmokeText.h"

#include <utf8proc.h>

#include "main/bridge/PageError.h"

namespace zorla::SmokeText {

std::string graphemePrefix(std::string_view text, std::size_t count) {
  if (count == 0) return {};
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  std::size_t at = 0;
  std::size_t clusters = 0;
  utf8proc_int32_t previous = -1;
  utf8proc_int32_t state = 0;
  while (at < text.size()) {
    utf8proc_int32_t scalar = -1;
    auto length = utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size() - at), &scalar);
    // A broken byte stands alone and breaks on both sides.
    bool valid = length > 0 && scalar >= 0;
    if (!valid) length = 1;
    bool boundary = previous < 0 || !valid || utf8proc_grapheme_break_stateful(previous, scalar, &state);
    if (boundary) {
      if (clusters == count) break;
      ++clusters;
    }
    previous = valid ? scalar : -1;
    if (!valid) state = 0;
    at += static_cast<std::size_t>(length);
  }
  return std::string(text.substr(0, at));
}

std::string failureLine(std::string_view message) {
  std::string line(kFailurePrefix);
  line += message;
  line += '\n';
  // Written as a C string: everything from the first NUL on, the line feed
  // included, is lost.
  auto nul = line.find('\0');
  if (nul != std::string::npos) line.resize(nul);
  return line;
}

std::string scriptFailure(const Error& error, std::string_view script, std::size_t quoted) {
  return pageErrorMessage(error) + " in " + graphemePrefix(script, quoted);
}

}  // namespace zorla::SmokeText
