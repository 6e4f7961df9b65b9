#!/usr/bin/env bash
# Passes when COMMAND exits with STATUS and prints a line matching PATTERN
# (an extended regular expression) on standard output.
#   expect.sh STATUS PATTERN COMMAND [ARGS...]
set -u
want=$1
pattern=$2
shift 2
out=$(mktemp)
status=0
"$@" >"$out" || status=$?
cat "$out"
found=0
grep -Eq -- "$pattern" "$out" && found=1
rm -f "$out"
if [ "$status" -ne "$want" ]; then echo "FAIL: exit status $status, expected $want"; exit 1; fi
if [ "$found" -ne 1 ]; then echo "FAIL: no line matching: $pattern"; exit 1; fi
echo "PASS: exit status $status and the expected line"
