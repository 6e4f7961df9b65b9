#pragma once
// Which self-test a launch runs. Every flag is one whole command-line
// argument; when several are given the first of kRunFlags wins, and
// "--smoke-test" alone (it only makes the launch a self-test run) selects
// the standard run.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "main/studio/LaunchArguments.h"
#include "projectmodel/Json.h"

namespace zorla {

enum class SmokeRun { none, acceptance, figImport, integration, clipboard, lifecycle, rendererRestart, standard };

struct SmokeRunFlag {
  std::string_view flag;
  SmokeRun run;
  // The key set to true in the run's report line.
  std::string_view reportKey;
};

inline constexpr std::array<SmokeRunFlag, 6> kRunFlags = {{
    {"--acceptance-smoke-test", SmokeRun::acceptance, "nativeAcceptance"},
    {"--fig-import-smoke-test", SmokeRun::figImport, "nativeFigImport"},
    {"--integration-smoke-test", SmokeRun::integration, "nativeIntegration"},
    {"--clipboard-smoke-test", SmokeRun::clipboard, "nativeClipboard"},
    {"--lifecycle-smoke-test", SmokeRun::lifecycle, "nativeLifecycle"},
    {"--renderer-restart-smoke-test", SmokeRun::rendererRestart, "rendererRestart"},
}};

// none when the launch is not a self-test run at all.
SmokeRun smokeRunFor(const LaunchArguments& arguments);

// The report key of a run; empty for the standard run and none.
std::string_view smokeReportKey(SmokeRun run);

// A run's report: its key true, the passed labels in order and, when
// `counted`, their number.
json::Object smokeRunReport(SmokeRun run, const std::vector<std::string>& checks, bool counted = true);

}  // namespace zorla
