#!/usr/bin/env bash
# The standard self-test against the real application: exit status 0 and one
# report line whose navigation and Find lists hold every label, in order.
# Runs inside scripts/gui-run.   standard-smoke.sh ZORLA
set -u
zorla=$1

out=$(mktemp)
err=$(mktemp)
status=0
"$zorla" --smoke-test >"$out" 2>"$err" || status=$?
echo "exit status $status"
# Services the desktop starts for the application (the accessibility bus)
# may write to the same standard output; the report is the line that is a
# JSON object.
report=$(grep -E '^\{' "$out" || true)
reports=$(printf '%s' "$report" | grep -c '^{' || true)
echo "report: $report"
failure=$(grep -m1 '^Native smoke failed: ' "$err" || true)
[ -n "$failure" ] && echo "$failure"
rm -f "$out" "$err"

if [ "$status" -ne 0 ]; then echo "FAIL: expected exit status 0"; exit 1; fi
if [ "$reports" -ne 1 ]; then echo "FAIL: expected exactly one report line, got $reports"; exit 1; fi

REPORT="$report" node --input-type=module -e '
const report = JSON.parse(process.env.REPORT);
const same = (a, b) => Array.isArray(a) && a.length === b.length && a.every((x, i) => x === b[i]);
const navigation = [
  "native shortcut registered: previous-viewport",
  "native shortcut registered: next-viewport",
  "native shortcut registered: find-selection",
  "native Zoom in reaches renderer",
  "native Option-Command-Left restores camera",
  "native camera history keeps document dirty state",
  "native Option-Command-Right restores forward camera",
];
const textSearch = [
  "native Find uses Command-F only",
  "native Command-F opens focused text search",
  "repeated native Command-F refocuses query",
  "native Find selects query and closes with Escape",
  "native Find keeps document dirty state",
];
const problems = [];
if (!same(report.nativeNavigation, navigation)) problems.push(`nativeNavigation is ${JSON.stringify(report.nativeNavigation)}`);
if (!same(report.nativeTextSearch, textSearch)) problems.push(`nativeTextSearch is ${JSON.stringify(report.nativeTextSearch)}`);
if (report.bridge !== true) problems.push("the page saw no bridge");
if (!(report.features >= 1000 && report.googleFonts >= 1900 && report.installedFonts > 0 && report.buttons >= 50)) {
  problems.push("the page report is below the bundle minimums");
}
if ("checks" in report || "count" in report) problems.push("the standard report carries checks or count");
for (const p of problems) console.log(`FAIL: ${p}`);
if (problems.length) process.exit(1);
console.log("PASS: the standard self-test reported all twelve checks");
'
