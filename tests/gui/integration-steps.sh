#!/usr/bin/env bash
# The integration run as far as this build carries it: the menu, shortcut
# and menu-state steps must all pass, which shows as the run reaching the
# first step this build lacks (any failure of theirs ends the run with its
# own line first). Runs inside scripts/gui-run.
#   integration-steps.sh ZORLA
set -u
zorla=$1
want="Native smoke failed: integration fonts step is not available in this build"
out=$(mktemp)
err=$(mktemp)
status=0
ZORLA_SMOKE_REPO=${ZORLA_SMOKE_REPO:-} "$zorla" --integration-smoke-test >"$out" 2>"$err" || status=$?
line=$(grep -m1 '^Native smoke failed: ' "$err" || true)
reports=$(grep -c '^{' "$out" || true)
leftover=$(find "${TMPDIR:-/tmp}" -maxdepth 1 -name 'zorla-integration-*' | wc -l)
rm -f "$out" "$err"
echo "exit status $status: $line"
if [ "$status" -ne 1 ] || [ "$line" != "$want" ] || [ "$reports" -ne 0 ]; then
  echo "FAIL: expected exit status 1 and: $want"
  exit 1
fi
echo "PASS: the menu, shortcut and menu-state steps pass ($leftover scratch folder left, as a failed run leaves it)"
find "${TMPDIR:-/tmp}" -maxdepth 1 -name 'zorla-integration-*' -exec rm -rf {} +
