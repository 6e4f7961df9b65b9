#pragma once
// The page scripts of the standard self-test (scripts/standard*.js, compiled
// in). Each runs as the body of an async function in the page; the page must
// provide what they look for.
#include <string_view>

#include "main/selftest/scripts/standardCameraWaitTail.js.h"
#include "main/selftest/scripts/standardCanvasMount.js.h"
#include "main/selftest/scripts/standardMoveFocusAway.js.h"
#include "main/selftest/scripts/standardQueryFocus.js.h"
#include "main/selftest/scripts/standardReport.js.h"
#include "main/selftest/scripts/standardSelectionAndEscape.js.h"

namespace zorla::StandardSmokeScripts {

// The canvas camera group's transform, once the canvas has mounted.
inline constexpr std::string_view kCanvasMount = selftestScripts::standardCanvasMount;

// Resolves once the Find query field has the focus.
inline constexpr std::string_view kQueryFocus = selftestScripts::standardQueryFocus;

// Types a query and moves the focus to the replacement field.
inline constexpr std::string_view kMoveFocusAway = selftestScripts::standardMoveFocusAway;

// The query must be wholly selected; Escape must close the dialog.
inline constexpr std::string_view kSelectionAndEscape = selftestScripts::standardSelectionAndEscape;

// The page's own capability report, as JSON text; throws below the bundle's
// minimum data (features, font families, installed fonts, buttons).
inline constexpr std::string_view kReport = selftestScripts::standardReport;

// The camera wait follows "const expected=<JSON text>,equal=<true|false>".
inline constexpr std::string_view kCameraWaitTail = selftestScripts::standardCameraWaitTail;

}  // namespace zorla::StandardSmokeScripts
