#!/usr/bin/env bash
# One acceptance run of the real application, narrowed to GROUPS (FILTER is
# "ZORLA_ACCEPTANCE=" and the variable's value; "-" leaves it unset): exit status 0, one report
# line holding the labels of each group's file in labels/acceptance/ in
# order, and on standard error exactly one "acceptance group: " line per
# group, in order, besides any note the run writes (NOTES, lines separated
# by "|"). A GROUP written NAME=FILE takes its labels from FILE.txt there
# instead. Runs inside scripts/gui-run.
#   acceptance-report.sh ZORLA FILTER [GROUP...]
set -u
here=$(dirname "$0")
zorla=$1
filter=$2
shift 2

labels=""
want_groups=""
for group in "$@"; do
  labels="$labels:$here/labels/acceptance/${group#*=}.txt"
  want_groups="${want_groups}acceptance group: ${group%%=*}"$'\n'
done

out=$(mktemp)
err=$(mktemp)
status=0
case "$filter" in
  -) env -u ZORLA_ACCEPTANCE "$zorla" --acceptance-smoke-test >"$out" 2>"$err" || status=$? ;;
  ZORLA_ACCEPTANCE=*) env "$filter" "$zorla" --acceptance-smoke-test >"$out" 2>"$err" || status=$? ;;
  *) echo "FILTER must be - or ZORLA_ACCEPTANCE=…"; exit 2 ;;
esac
echo "exit status $status"
report=$(grep -E '^\{' "$out" || true)
reports=$(printf '%s' "$report" | grep -c '^{' || true)
echo "report: $report"
grep -m1 '^Native smoke failed: ' "$err" || true
got_groups=$(grep '^acceptance group: ' "$err" || true)
note_problems=""
IFS='|' read -r -a want_notes <<<"${NOTES:-}"
for note in "${want_notes[@]}"; do
  [ -n "$note" ] || continue
  seen=$(grep -c -F -x -e "$note" "$err" || true)
  if [ "$seen" -ne 1 ]; then note_problems="$note_problems$note ($seen times); "; fi
done
rm -f "$out" "$err"

failures=0
if [ "$status" -ne 0 ]; then echo "FAIL: expected exit status 0"; failures=1; fi
if [ "$reports" -ne 1 ]; then echo "FAIL: expected exactly one report line, got $reports"; failures=1; fi
if [ "$got_groups" != "${want_groups%$'\n'}" ]; then
  echo "FAIL: group lines were:"; printf '%s\n' "$got_groups"
  echo "expected:"; printf '%s' "$want_groups"
  failures=1
fi
if [ -n "$note_problems" ]; then echo "FAIL: each note once on standard error: $note_problems"; failures=1; fi
if [ "$failures" -ne 0 ]; then exit 1; fi
REPORT="$report" KEY=nativeAcceptance LABELS="${labels#:}" COUNT_MODE=count node "$here/check-report.mjs"
