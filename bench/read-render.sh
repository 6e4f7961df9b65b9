#!/usr/bin/env bash
# Reading and drawing large projects, whole processes side by side in one run
# (hyperfine medians):
#   index      zorla-index of a ~42 MB, 170,000-layer project
#              against node reading and JSON.parse-ing the same bytes, and
#              against python's json.load plus the same extraction;
#              peak RSS of zorla-index against node's
#   thumbnail  zorla-thumbnailer -s 256 of a ~5 MB, 20,000-layer page
#              against rsvg-convert -w 256 of the same drawing as SVG
#   preview    zorla-preview of 32 pages x 600 layers
#              against rsvg-convert of the 32 SVGs into one PDF
# The projects and SVGs come from a fixed seed (bench/read_render.py).
# BENCH_RUNS (default 10) timed runs per command. Needs a built tree (make
# build; ZORLA_BUILD_DIR picks another) plus hyperfine, node, python3 and
# rsvg-convert (scripts/setup installs them).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORLA_BUILD_DIR:-$top/build/release}
bin=$build/bin
runs=${BENCH_RUNS:-10}

for need in hyperfine node python3 rsvg-convert "$bin/zorla-index" "$bin/zorla-thumbnailer" "$bin/zorla-preview"; do
  if ! command -v "$need" >/dev/null 2>&1 && [ ! -x "$need" ]; then
    echo "read-render.sh: $need is missing (run make build; scripts/setup installs the rest)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$top/bench/read_render.py" generate "$work"
cd "$work"

# Every command must succeed once before it is timed.
"$bin/zorla-index" index.ixa > /dev/null
"$bin/zorla-thumbnailer" -s 256 cover.ixa cover.png
"$bin/zorla-preview" deck.ixa deck.pdf

node_parse='node -e "JSON.parse(require(\"fs\").readFileSync(process.argv[1], \"utf8\"))" index.ixa'
python_summary="python3 $top/bench/read_render.py summary index.ixa"
svgs=$(ls deck-*.svg | tr '\n' ' ')

time_them() {
  local out=$1
  shift
  hyperfine --style none --warmup 1 --runs "$runs" --export-json "$out" "$@" > /dev/null
}

time_them index.json -n zorla-index "$bin/zorla-index index.ixa" -n node "$node_parse" -n python "$python_summary"
time_them thumbnail.json -n zorla-thumbnailer "$bin/zorla-thumbnailer -s 256 cover.ixa cover.png" \
  -n rsvg-convert "rsvg-convert -w 256 cover.svg -o cover-svg.png"
time_them preview.json -n zorla-preview "$bin/zorla-preview deck.ixa deck.pdf" \
  -n rsvg-convert "rsvg-convert -f pdf -o deck-svg.pdf $svgs"

# Peak resident memory, the largest of three runs each.
peak() {
  local best=0 kb
  for _ in 1 2 3; do
    kb=$( { /usr/bin/time -f '%M' "$@" > /dev/null; } 2>&1 | tail -1)
    [ "$kb" -gt "$best" ] && best=$kb
  done
  echo "$best"
}
ours_kb=$(peak "$bin/zorla-index" index.ixa)
node_kb=$(peak node -e 'JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"))' index.ixa)

printf 'read-render: index.ixa %s bytes, cover.ixa %s bytes, deck.ixa %s bytes; median of %s runs\n' \
  "$(stat -c %s index.ixa)" "$(stat -c %s cover.ixa)" "$(stat -c %s deck.ixa)" "$runs"
python3 "$top/bench/read_render.py" report index.json thumbnail.json preview.json
awk -v a="$ours_kb" -v b="$node_kb" \
  'BEGIN { printf "  peak RSS zorla-index %d KB   node %d KB   ratio %.2f\n", a, b, a / b }'
