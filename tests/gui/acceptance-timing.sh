#!/usr/bin/env bash
# The timing groups measure the page's frames on a shared machine: a run
# that fails on a measured figure (a label ending in its value) is run once
# more in a fresh process and fails only if that fails too. Both runs' lines
# stay in the log. With ZORLA_BENCH_LAYERS set, the open-lag group's project
# (ZORLA_BENCH_DOC) is generated first: one page of that many layers, the
# page benchmark's fixed-seed project. Arguments as acceptance-report.sh's.
set -u
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "${ZORLA_BENCH_LAYERS:-}" ]; then
  node "$here/../../bench/page-project.mjs" 1 "$ZORLA_BENCH_LAYERS" "$work/bench.json" >/dev/null || exit 1
  export ZORLA_BENCH_DOC="$work/bench.json"
fi
status=0
first=$("$here/acceptance-report.sh" "$@" 2>&1) || status=$?
printf '%s\n' "$first"
[ "$status" -eq 0 ] && exit 0
printf '%s\n' "$first" | grep -Eq '^Native smoke failed: .*\([^()]*([0-9]|none)( ms)?\)$' || exit "$status"
echo "a measured figure missed its budget: one more run in a fresh process"
status=0
"$here/acceptance-report.sh" "$@" || status=$?
exit "$status"
