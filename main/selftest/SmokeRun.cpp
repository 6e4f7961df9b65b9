/*
 * Picks a launch's self-test run and builds the run's report, with kRunFlags as the one table
 * behind both flag and report key.
 */
#include "main/selftest/SmokeRun.h"

namespace zorla {

SmokeRun smokeRunFor(const LaunchArguments& arguments) {
  if (!arguments.smoke()) return SmokeRun::none;
  // Table order decides: with the clipboard and fig import flags both given, the figImport row is
  // met first.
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

json::Object smokeRunReport(SmokeRun run, const std::vector<std::string>& checks, bool counted) {
  json::Array labels;
  for (const auto& label : checks) labels.emplace_back(label);
  json::Object report;
  report[smokeReportKey(run)] = true;
  report["checks"] = std::move(labels);
  if (counted) report["count"] = checks.size();
  return report;
}

}  // namespace zorla
