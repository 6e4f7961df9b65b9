#!/usr/bin/env bash
# The editor page on large pages: generated projects (2,000 and 20,000 layers
# on one page, and 4 pages of 5,000; fixed seed) opened in the real
# application under the GUI test bed (scripts/gui-run), timed by the page's
# own performance marks. Prints each figure (median of BENCH_ROUNDS rounds,
# default 5) against its target. Besides: the time from launch to the shown
# 20,000-layer document against a bare GTK 4 + WebKitGTK window's start-up
# (bench/BareWebViewWindow.cpp) measured in the same run, and the acceptance
# run's open-lag figures (the longest frame gap while a project opens in place,
# and the 95th percentile of pan steps started at once) for 2,000 and 20,000
# layers against their budgets. Needs a built tree (make build;
# ZORLA_BUILD_DIR picks another) and node.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORLA_BUILD_DIR:-$top/build/release}
driver=$build/tests/gui/gui_page_bench_driver
bare=$build/bench/bare_webview_window
zorla=$build/platform/zorla
rounds=${BENCH_ROUNDS:-5}
for bin in "$driver" "$bare" "$zorla"; do
  if [ ! -x "$bin" ]; then
    echo "page.sh: $bin is missing (run make build)" >&2
    exit 1
  fi
done
# Runs a program under the test bed with BENCH_T0_NS taken just before it starts.
launched() {
  ZORLA_EDITOR_DIR=$top/editor "$top/scripts/gui-run" --timeout 600 \
    bash -c 't0=${EPOCHREALTIME/./}; BENCH_T0_NS=${t0}000 exec "$@"' launched "$@"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name pages layers-per-page shown-target-ms
projects=("2000 1 2000 500" "20000 1 20000 1500" "4x5000 4 5000 1500")
declare -A figure
for row in "${projects[@]}"; do
  set -- $row
  node "$top/bench/page-project.mjs" "$2" "$3" "$work/$1.ixa"
  out="$work/$1.out"
  if ! launched "$driver" "$work/$1.ixa" "$rounds" > "$out" 2>&1; then
    echo "page.sh: the run on $1 layers failed:" >&2
    tail -5 "$out" >&2
    exit 1
  fi
  while read -r _ name value; do figure[$1.$name]=$value; done < <(grep '^BENCH ' "$out")
  size=$(stat -c %s "$work/$1.ixa")
  echo "$1 layers: $(awk -v s="$size" 'BEGIN { printf "%.1f MB", s / 1e6 }'), $(grep '^INFO ' "$out" | cut -d' ' -f2-)"
done

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }

# The bare window's start-up, BENCH_ROUNDS times: its median.
figure[bare]=$(for _ in $(seq 1 "$rounds"); do
  launched "$bare" 2>/dev/null | awk '/^first-message-ms/ { print $2 }'
done | median)

# Launch to the shown 20,000-layer document: the median of the timed run's
# launch and BENCH_LAUNCHES (default 4) more that only open it, as one
# launch alone scatters by a fifth from run to run.
figure[20000.launch-shown]=$( {
  echo "${figure[20000.launch-shown]:-}"
  for _ in $(seq 1 "${BENCH_LAUNCHES:-4}"); do
    launched "$driver" "$work/20000.ixa" 0 2>/dev/null | awk '/^BENCH launch-shown / { print $3 }'
  done
} | grep . | median)

# Open-lag as the acceptance run measures it: the project opened in place
# and panned at once, BENCH_ROUNDS runs, medians.
for layers in 2000 20000; do
  for _ in $(seq 1 "$rounds"); do
    ZORLA_BENCH_DOC=$work/$layers.ixa ZORLA_ACCEPTANCE=open-lag launched "$zorla" --acceptance-smoke-test 2>/dev/null |
      sed -n 's/^open-lag //p' | node -e 'let t = ""; process.stdin.on("data", (d) => (t += d)).on("end", () => {
        const r = JSON.parse(t); console.log(`${r.biggest} ${r.panP95}`); });' || true
  done > "$work/lag.$layers"
  figure[$layers.lag]=$(awk '{ print $1 }' "$work/lag.$layers" | median)
  figure[$layers.pan]=$(awk '{ print $2 }' "$work/lag.$layers" | median)
done

misses=0
line() {
  local what=$1 value=$2 target=$3 verdict
  verdict=$(awk -v v="$value" -v t="$target" 'BEGIN { print (v != "" && v + 0 <= t + 0) ? "ok" : "MISSED" }')
  [ "$verdict" = ok ] || misses=$((misses + 1))
  printf '%-44s %10s ms %10s ms  %s\n' "$what" "$value" "<= $target" "$verdict"
}

# Budgets that are limits not to reach (the acceptance run's "below").
below() {
  local what=$1 value=$2 target=$3 verdict
  verdict=$(awk -v v="$value" -v t="$target" 'BEGIN { print (v != "" && v + 0 < t + 0) ? "ok" : "MISSED" }')
  [ "$verdict" = ok ] || misses=$((misses + 1))
  printf '%-44s %10s ms %10s ms  %s\n' "$what" "$value" "< $target" "$verdict"
}

printf '%-44s %13s %13s\n' "figure (median of $rounds)" "measured" "target"
for row in "${projects[@]}"; do
  set -- $row
  line "$1: document shown after bootstrap" "${figure[$1.shown]:-}" "$4"
  for action in insert move recolour undo redo; do
    line "$1: $action, key to report and repaint" "${figure[$1.$action]:-}" 50
    line "$1: $action, 95th percentile" "${figure[$1.$action.p95]:-}" 50
  done
  line "$1: selection change, click handled" "${figure[$1.select]:-}" 16
  line "$1: selection change, click to repaint" "${figure[$1.select-painted]:-}" 50
  line "$1: selection repaint, 95th percentile" "${figure[$1.select-painted.p95]:-}" 50
done
# Linear or better: ten times the layers may cost at most ten times as long.
ratio=$(awk -v a="${figure[20000.shown]:-0}" -v b="${figure[2000.shown]:-0}" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }')
verdict=$(awk -v r="$ratio" 'BEGIN { print (r != "n/a" && r + 0 <= 10) ? "ok" : "MISSED" }')
printf '%-44s %13s %13s  %s\n' "shown 20,000 / shown 2,000 (layers x10)" "$ratio x" "<= 10 x" "$verdict"
[ "$verdict" = ok ] || misses=$((misses + 1))
for layers in 2000 20000; do
  below "$layers: open-lag, longest frame gap opening" "${figure[$layers.lag]:-}" 1000
  below "$layers: open-lag, pan step p95" "${figure[$layers.pan]:-}" 200
done
launch=$(awk -v a="${figure[20000.launch-shown]:-0}" -v b="${figure[bare]:-0}" 'BEGIN { if (a > 0 && b > 0) printf "%.2f", a / b; else print "n/a" }')
printf '%-44s %10s ms\n' "20000: launch to shown" "${figure[20000.launch-shown]:-n/a}"
printf '%-44s %10s ms\n' "bare web view: launch to first message" "${figure[bare]:-n/a}"
printf '%-44s %13s\n' "launch to shown / bare start-up" "$launch x"
echo "targets missed: $misses"
