#include "main/selftest/SmokeRun.h"

namespace zorla {

SmokeRun smokeRunFor(const LaunchArguments& arguments) {
  if (!arguments.smoke()) return SmokeRun::none;
  for (const auto& row : kRunFlags) {
    if (arguments.has(row.flag)) return row.run;
  }
  return SmokeRun::standard;
}

std::string_view smokeReportKey(SmokeRun run) {
  for (const auto& row : kRunFlags) {
    if (row.run == run) return row.reportKey;
  }
  return {};
}

}  // namespace zorla
