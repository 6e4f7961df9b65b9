// The records of share and drag folders are read back at start from a
// folder of the user's: any bytes must either be refused or read into a
// record within its bounds that writes out and reads back the same; the
// start time of a process is taken from after the last ")" of its stat line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "main/delivery/LeftoverFolders.h"
#include "main/delivery/ProcessStat.h"

using namespace zorla;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto record = LeftoverFolders::parse(text)) {
    if (record->process.pid <= 0 || record->folders.size() > LeftoverFolders::kMaxFolders) std::abort();
    for (const auto& folder : record->folders) {
      if (!folder.is_absolute() || folder.string().find('\n') != std::string::npos) std::abort();
    }
    auto again = LeftoverFolders::parse(LeftoverFolders::format(*record));
    if (!again || again->process != record->process || again->folders != record->folders) std::abort();
  }
  const auto start = ProcessStat::field(text, 22);
  const auto close = text.rfind(')');
  if (start && (close == std::string_view::npos || start->find(' ') != std::string_view::npos)) std::abort();
  if (close != std::string_view::npos) {
    const std::string renamed = "1 (a) b" + std::string(text.substr(close));
    if (ProcessStat::field(renamed, 22) != start) std::abort();
  }
  return 0;
}
