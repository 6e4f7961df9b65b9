#!/usr/bin/env bash
# One self-test run of the real application: exit status 0 and exactly one
# report line whose run key is true, whose "checks" are the labels of LABELS
# (one per line) in that order and whose "count" is their number ("none" for
# a report that has no count). A line "re:PATTERN" stands for a label that
# carries measured values: the pattern must match that label whole. Runs
# inside scripts/gui-run.
#   smoke-report.sh ZORLA FLAG KEY LABELS COUNT|none
set -u
zorla=$1
flag=$2
key=$3
labels=$4
count_mode=$5

out=$(mktemp)
err=$(mktemp)
status=0
"$zorla" "$flag" >"$out" 2>"$err" || status=$?
echo "exit status $status"
# Services the desktop starts for the application may write to the same
# standard output; the report is the line that is a JSON object.
report=$(grep -E '^\{' "$out" || true)
reports=$(printf '%s' "$report" | grep -c '^{' || true)
echo "report: $report"
grep -m1 '^Native smoke failed: ' "$err" || true
rm -f "$out" "$err"

if [ "$status" -ne 0 ]; then echo "FAIL: expected exit status 0"; exit 1; fi
if [ "$reports" -ne 1 ]; then echo "FAIL: expected exactly one report line, got $reports"; exit 1; fi

REPORT="$report" KEY="$key" LABELS="$labels" COUNT_MODE="$count_mode" node "$(dirname "$0")/check-report.mjs"
