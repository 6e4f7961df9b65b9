#!/usr/bin/env bash
# The whole acceptance run, ZORLA_ACCEPTANCE unset: every group in table
# order in one launch, with the generated 20,000-layer project for open-lag
# (acceptance-timing.sh: a measured figure that misses runs it once more),
# then nothing of the run may be left behind: no folder or file in its
# temporary folder, no kept version, and no process that inherited the run's
# environment (web, network and helper processes of ours). Runs inside
# scripts/gui-run.
#   acceptance-full.sh ZORLA
set -u
here=$(dirname "$0")
zorla=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/tmp"
# Every process the run starts inherits this, through the web engine's sandbox too.
marker="ZORLA_ACCEPTANCE_RUN=$$.$RANDOM"

groups=(open-panel save export zip p3 shader code painter plugin widget video crash undo-reopen drop workflow
  zoom open-lag glide glide-images spec=block-pages spec-file=imported-block-pages color-style sampler fonts ax
  keyboard interface font-export pdf sketch services drag)

status=0
env "$marker" TMPDIR="$work/tmp" ZORLA_BENCH_LAYERS=20000 \
  NOTES="GPU process identity unavailable: real GPU kill skipped" "LINES=glide =2|open-lag =1" \
  "$here/acceptance-timing.sh" "$zorla" - "${groups[@]}" || status=$?

failures=0
[ "$status" -eq 0 ] || failures=1

# What the engine's processes take a moment to end after the window's process has.
leftover=""
for _ in $(seq 1 50); do
  leftover=$(grep -l -z -x -F -e "$marker" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 | tr '\n' ' ')
  [ -z "$leftover" ] && break
  sleep 0.1
done
if [ -n "$leftover" ]; then
  echo "FAIL: processes of the run still running:"
  for pid in $leftover; do echo "  $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"; done
  failures=1
fi

left=$(find "$work/tmp" -mindepth 1 2>/dev/null)
if [ -n "$left" ]; then
  echo "FAIL: left in the run's temporary folder:"; printf '%s\n' "$left"
  failures=1
fi

versions="${XDG_DATA_HOME:-$HOME/.local/share}/zorla/.DocumentRevisions-V100"
kept=$(find "$versions" -mindepth 1 2>/dev/null)
if [ -n "$kept" ]; then
  echo "FAIL: versions kept by the run:"; printf '%s\n' "$kept"
  failures=1
fi

[ "$failures" -eq 0 ] || exit 1
echo "PASS: nothing of the run is left behind"
