// The process finder reads /proc/PID/stat and /proc/PID/comm of processes it
// does not control: a process chooses its own task name, which sits inside
// the stat line, so any bytes must parse without harm, and what comes before
// the last ")" (the name) must never change the parent found.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "main/selftest/WebProcessTag.h"

using namespace zorla;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto parent = WebProcessTag::parentFromStat(text);
  if (parent && *parent < 0) std::abort();
  const auto close = text.rfind(')');
  if (close == std::string_view::npos) {
    if (parent) std::abort();
  } else {
    // Another name in front of the same fields finds the same parent.
    const std::string renamed = "1 (zwp-1" + std::string(text.substr(close));
    if (WebProcessTag::parentFromStat(renamed) != parent) std::abort();
  }

  const std::string name = WebProcessTag::nameFromComm(text);
  if (name.find('\n') != std::string::npos || !text.starts_with(name)) std::abort();
  return 0;
}
