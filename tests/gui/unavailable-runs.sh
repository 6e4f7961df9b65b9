#!/usr/bin/env bash
# What this build does not carry must never pass: the whole acceptance run
# (no ZORLA_ACCEPTANCE) keeps groups this build lacks, so it ends before its
# first group with exit status 1, exactly one failure line naming them on
# standard error, and no report line. Runs inside scripts/gui-run.
#   unavailable-runs.sh ZORLA
set -u
zorla=$1

failures=0
# flags (space-separated) and the failure line they must end with
while IFS='|' read -r flags want; do
  out=$(mktemp)
  err=$(mktemp)
  status=0
  # shellcheck disable=SC2086  # the flags are separate arguments
  env -u ZORLA_ACCEPTANCE "$zorla" $flags >"$out" 2>"$err" || status=$?
  lines=$(grep -c '^Native smoke failed: ' "$err" || true)
  line=$(grep -m1 '^Native smoke failed: ' "$err" || true)
  reports=$(grep -c '^{' "$out" || true)
  echo "$flags: exit status $status, $line"
  groups=$(grep -c '^acceptance group: ' "$err" || true)
  rm -f "$out" "$err"
  if [ "$status" -ne 1 ]; then echo "FAIL: $flags: exit status $status, expected 1"; failures=1; fi
  if [ "$lines" -ne 1 ] || [ "$line" != "$want" ]; then
    echo "FAIL: $flags: $lines failure lines, expected one: $want"
    failures=1
  fi
  if [ "$reports" -ne 0 ]; then echo "FAIL: $flags: printed a report line"; failures=1; fi
  if [ "$groups" -ne 0 ]; then echo "FAIL: $flags: $groups group(s) started"; failures=1; fi
done <<'EOF'
--acceptance-smoke-test|Native smoke failed: acceptance groups not available in this build: zip, p3, shader, code, painter, plugin, widget, zoom, open-lag, color-style, sampler, pdf, sketch
EOF

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "PASS: every run this build lacks ends with its failure line and status 1"
