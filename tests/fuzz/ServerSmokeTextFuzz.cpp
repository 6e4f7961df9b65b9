// The self-test harness quotes page exception messages and page scripts in
// its failure line: any bytes the page sends must keep the line whole, the
// quotation a prefix of the text, and never split a character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "main/bridge/PageError.h"
#include "main/selftest/SmokeText.h"

using namespace zorla;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t count = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string quoted = SmokeText::graphemePrefix(text, count);
  if (!text.starts_with(quoted)) std::abort();
  // A prefix of a prefix is itself, and one character more never quotes less.
  if (SmokeText::graphemePrefix(quoted, count) != quoted) std::abort();
  if (SmokeText::graphemePrefix(text, count + 1).size() < quoted.size()) std::abort();
  if (count >= text.size() && quoted != text) std::abort();

  const std::string line = SmokeText::failureLine(text);
  if (!std::string_view(line).starts_with(SmokeText::kFailurePrefix)) std::abort();
  if (line.find('\0') != std::string::npos) std::abort();
  if (text.find('\0') == std::string_view::npos && (line.back() != '\n' || line.size() != text.size() + 22)) std::abort();

  const std::string failure = SmokeText::scriptFailure(pageScriptError(std::string(text)), text, SmokeText::kSmokeJSQuote);
  if (!failure.starts_with(text)) std::abort();
  return 0;
}
