#!/usr/bin/env bash
# The integration self-test: its report (LABELS in order, their count), and
# nothing of it left behind: no scratch folder in its temporary folder (a
# private one, as other runs may leave theirs in the shared one), no probe
# font in the user's font folder, no version kept in the version store. Runs inside scripts/gui-run.
#   integration-smoke.sh ZORLA LABELS
set -u
here=$(dirname "$0")
labels=$2
count=$(grep -c . "$labels")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/zorla-integration-test.XXXXXX")
status=0
TMPDIR="$tmp" "$here/smoke-report.sh" "$1" --integration-smoke-test nativeIntegration "$labels" "$count" || status=$?
leftover=$(find "$tmp" -mindepth 1 -maxdepth 1 -name 'zorla-integration-*' | wc -l)
probe="${XDG_DATA_HOME:-$HOME/.local/share}/fonts/ZorlaSmokeProbe.ttf"
if [ "$leftover" -ne 0 ]; then echo "FAIL: $leftover zorla-integration- folder(s) left"; status=1; fi
if [ -e "$probe" ]; then echo "FAIL: $probe left"; status=1; fi
store="${XDG_DATA_HOME:-$HOME/.local/share}/zorla/.DocumentRevisions-V100"
kept=$(find "$store" -type f 2>/dev/null | wc -l)
if [ "$kept" -ne 0 ]; then echo "FAIL: $kept version(s) left in $store"; status=1; fi
rm -rf "$tmp"
if [ "$status" -eq 0 ]; then echo "PASS: nothing of the run is left"; fi
exit "$status"
