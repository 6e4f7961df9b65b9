#!/usr/bin/env bash
# One acceptance run of the real application, narrowed to GROUPS (FILTER is
# "ZORLA_ACCEPTANCE=" and the variable's value; "-" leaves it unset): exit status 0, one report
# line holding the labels of each group's file in labels/acceptance/ in
# order, and on standard error exactly one "acceptance group: " line per
# group, in order, besides any note the run writes (NOTES, lines separated
# by "|"). A GROUP written NAME=FILE takes its labels from FILE.txt there
# instead. LINES ("|"-separated PREFIX=COUNT) says how many lines on
# standard output start with PREFIX, each followed by a JSON object.
# Runs inside scripts/gui-run.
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

case "$filter" in
  -) filter_args=(-u ZORLA_ACCEPTANCE) ;;
  ZORLA_ACCEPTANCE=*) filter_args=("$filter") ;;
  *) echo "FILTER must be - or ZORLA_ACCEPTANCE=…"; exit 2 ;;
esac
out=$(mktemp)
err=$(mktemp)
stamps=$(mktemp)
# Standard error is copied line by line so that each group's start is
# stamped as it arrives.
start=$EPOCHREALTIME
env "${filter_args[@]}" "$zorla" --acceptance-smoke-test 2>&1 >"$out" | while IFS= read -r line; do
  printf '%s\n' "$line"
  case "$line" in "acceptance group: "*) printf '%s %s\n' "$EPOCHREALTIME" "${line#acceptance group: }" >>"$stamps" ;; esac
done >"$err"
status=${PIPESTATUS[0]}
end=$EPOCHREALTIME
echo "exit status $status"
# How long each group took, up to the next group's line or the run's end.
awk -v start="$start" -v end="$end" '
  { at[NR] = $1; name[NR] = $2 }
  END {
    if (NR == 0) { printf "run: %.1f s, no group started\n", end - start; exit }
    printf "before the first group: %.1f s\n", at[1] - start
    for (i = 1; i <= NR; i++) printf "group %s: %.1f s\n", name[i], (i < NR ? at[i + 1] : end) - at[i]
    printf "run: %.1f s\n", end - start
  }' "$stamps"
rm -f "$stamps"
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
line_problems=""
IFS='|' read -r -a want_lines <<<"${LINES:-}"
for entry in "${want_lines[@]}"; do
  [ -n "$entry" ] || continue
  prefix=${entry%=*}
  found=0
  while IFS= read -r line; do
    [ "${line:0:${#prefix}}" = "$prefix" ] || continue
    found=$((found + 1))
    printf '%s\n' "$line"
    node -e 'const o=JSON.parse(process.argv[1]);if(!o||typeof o!=="object"||Array.isArray(o))process.exit(1)' \
      "${line:${#prefix}}" 2>/dev/null || line_problems="$line_problems\"$prefix\" without a JSON object; "
  done <"$out"
  if [ "$found" -ne "${entry##*=}" ]; then line_problems="$line_problems\"$prefix\" $found times, expected ${entry##*=}; "; fi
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
if [ -n "$line_problems" ]; then echo "FAIL: lines on standard output: $line_problems"; failures=1; fi
if [ -n "$note_problems" ]; then echo "FAIL: each note once on standard error: $note_problems"; failures=1; fi
if [ "$failures" -ne 0 ]; then exit 1; fi
REPORT="$report" KEY=nativeAcceptance LABELS="${labels#:}" COUNT_MODE=count node "$here/check-report.mjs"
