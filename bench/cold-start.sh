#!/usr/bin/env bash
# Cold start: from launch to the first window's page reporting its state,
# against a bare GTK 4 + WebKitGTK window loading a one-line page to its
# first script message, on the same display in the same run (scripts/gui-run:
# Xvfb, openbox, a private D-Bus session). Runs alternate between the two;
# each run gets fresh XDG folders, all share one GL shader cache. Prints the
# medians, the ratio against its target (1.25x) and where Zorla's time goes:
#   process   exec to main() (loading the program and its libraries)
#   native    main() to the first document window (GTK, the application, the server)
#   webview   that window to the page's navigation start (web process, request)
#   html      navigation start to the page's HTML received
#   modules   HTML received to the first module's body running (the module graph)
#   bootstrap asking the desktop what to show, and resolving it
#   report    building the views and the first state report reaching the window
# BENCH_RUNS (default 7) runs of each. Needs a built tree (make build;
# ZORLA_BUILD_DIR picks another). Binds the editor port 51981: run it where
# no other Zorla runs (/work/wt/isolated on a shared machine).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORLA_BUILD_DIR:-$top/build/release}
runs=${BENCH_RUNS:-7}

if [ "${GUI_RUN_INNER:-}" != 1 ]; then
  for bin in "$build/bench/bare_webview_window" "$build/bench/cold_start_probe"; do
    [ -x "$bin" ] || { echo "cold-start.sh: $bin is missing (run make build)" >&2; exit 1; }
  done
  exec "$top/scripts/gui-run" --timeout $((runs * 60 + 60)) bash "$0" "$@"
fi

export ZORLA_EDITOR_DIR=${ZORLA_EDITOR_DIR:-$top/editor}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The GL shader cache is the machine's, kept between starts as a person's is:
# only the first start of any GTK program on a machine without a GPU
# compiles its renderer's shaders on the software GL (about half a second;
# BENCH_EMPTY_SHADER_CACHE=1 times every run with an empty one).
if [ "${BENCH_EMPTY_SHADER_CACHE:-0}" != 1 ]; then
  export MESA_SHADER_CACHE_DIR="$work/shader-cache"
fi

# One timed start of a program with fresh XDG folders; prints its output line.
timed() {
  local home
  home=$(mktemp -d "$work/run.XXXXXX")
  mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
  chmod 700 "$home/runtime"
  local t0=${EPOCHREALTIME/./}
  XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home/runtime" BENCH_T0_NS="${t0}000" "$@" 2>/dev/null | grep -v '^PASS'
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "n/a"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: > "$work/bare"
: > "$work/zorla"
# One unmeasured start of each warms the file cache (and the shader cache).
timed "$build/bench/bare_webview_window" > /dev/null || true
timed "$build/bench/cold_start_probe" > /dev/null || true
# The web and network processes of one run outlive it by a moment; a pause
# keeps them from running into the next start.
for _ in $(seq 1 "$runs"); do
  sleep 1
  line=$(timed "$build/bench/bare_webview_window") || true
  awk '/^first-message-ms/ { printf "total=%s process=%s native=%s\n", $2, $4, $6 }' <<<"$line" >> "$work/bare"
  sleep 1
  line=$(timed "$build/bench/cold_start_probe") || true
  grep -q '^total=' <<<"$line" && echo "$line" >> "$work/zorla"
done

if [ ! -s "$work/bare" ] || [ ! -s "$work/zorla" ]; then
  echo "cold-start.sh: a program did not report (bare: $(wc -l < "$work/bare") runs, zorla: $(wc -l < "$work/zorla") runs)" >&2
  exit 1
fi

# The median of one key=value field over the runs of one program.
field() { tr ' ' '\n' < "$work/$1" | awk -F= -v k="$2" '$1 == k { print $2 }' | median; }
bare=$(field bare total)
zorla=$(field zorla total)
ratio=$(awk -v a="$zorla" -v b="$bare" 'BEGIN { printf "%.2f", a / b }')
verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.25 ? "met" : "NOT met") }')
printf 'medians of %d runs each, milliseconds from launch, shader cache %s\n' "$(wc -l < "$work/zorla")" \
  "$([ -n "${MESA_SHADER_CACHE_DIR:-}" ] && echo "kept between runs" || echo "empty in every run")"
printf '%-44s %8s\n' "bare window, to its first script message" "$bare"
printf '%-44s %8s\n' "Zorla, to the page's first state report" "$zorla"
printf '%-44s %8s   target <= 1.25: %s\n' "ratio" "$ratio" "$verdict"
echo "where the time goes (medians, ms)          bare    Zorla"
for phase in process native; do
  printf '  %-40s %6s %8s\n' "$phase" "$(field bare "$phase")" "$(field zorla "$phase")"
done
printf '  %-40s %6s %8s\n' "window to page (bare: to its message)" \
  "$(awk -v t="$bare" -v p="$(field bare process)" -v n="$(field bare native)" 'BEGIN { printf "%.1f", t - p - n }')" "-"
for phase in webview html modules bootstrap report; do
  printf '  %-40s %6s %8s\n' "$phase" "" "$(field zorla "$phase")"
done
printf '  %-40s %6s %8s\n' "module scripts before the first state" "" "$(field zorla scripts)"
