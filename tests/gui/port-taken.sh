#!/usr/bin/env bash
# A self-test launch that finds the editor port taken prints one line and
# exits 75. Runs inside scripts/gui-run.   port-taken.sh HOLD_PORT ZORLA
set -u
holder=$1
zorla=$2

coproc HOLD { "$holder"; }
hold_pid=$HOLD_PID
read -r ready <&"${HOLD[0]}" || ready=""
if [ "$ready" != "holding" ]; then
  echo "FAIL: could not take the port first"
  exit 1
fi

errors=$(mktemp)
status=0
"$zorla" --smoke-test >/dev/null 2>"$errors" || status=$?
exec {HOLD[1]}>&-
wait "$hold_pid" 2>/dev/null || true

lines=$(grep -c '' "$errors")
first=$(head -n 1 "$errors")
rm -f "$errors"
echo "exit status $status; standard error: $first"
if [ "$status" -ne 75 ]; then echo "FAIL: expected exit status 75"; exit 1; fi
case "$first" in
  "Local editor port unavailable: "?*) ;;
  *) echo "FAIL: expected the port-unavailable line"; exit 1 ;;
esac
if [ "$lines" -ne 1 ]; then echo "FAIL: expected exactly one line on standard error, got $lines"; exit 1; fi
echo "PASS: the port-unavailable line and exit status 75"
