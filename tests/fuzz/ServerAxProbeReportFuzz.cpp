// The accessibility probe's report is another program's output: any bytes
// must either be refused or read into a report within its bounds that writes
// out and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "main/accessibility/AxProbe.h"

using namespace zorla;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto report = AxProbe::parse(text);
  if (!report) return 0;
  if (report->visited < 0 || report->visited > AxProbe::kBudget) std::abort();
  if (report->roles.size() > AxProbe::kMaxRoles || report->title.size() > AxProbe::kMaxText) std::abort();
  for (const auto& [role, count] : report->roles) {
    if (count < 1 || count > AxProbe::kBudget || role.size() > AxProbe::kMaxText) std::abort();
  }
  auto again = AxProbe::parse(AxProbe::toJson(*report));
  if (!again || !(*again == *report)) std::abort();
  return 0;
}
