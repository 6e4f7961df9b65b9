#!/usr/bin/env bash
# The export dialog's files open in the programs people read them with:
# the PNG and JPEG decode (ImageMagick's identify) at the selection's size,
# the SVG renders (rsvg-convert) and the PDF opens (pdfinfo) with one page.
# Runs inside scripts/gui-run.
#   export-readers.sh DRIVER
set -u
driver=$1
folder=$(mktemp -d "${TMPDIR:-/tmp}/zorla-exports.XXXXXX")
trap 'rm -rf "$folder"' EXIT
"$driver" "$folder" || exit 1

failures=0
fail() { echo "FAIL: $*"; failures=1; }

# Everything selected: the two frames from x 100 to 600 and y 100 to 260, at 1x.
for f in Exports.png Exports.jpg; do
  size=$(identify -format '%wx%h' "$folder/$f" 2>&1) || fail "identify cannot read $f: $size"
  echo "$f: $size"
  [ "$size" = "500x160" ] || fail "$f is $size, expected 500x160"
done
if rsvg-convert -o "$folder/svg.png" "$folder/Exports.svg" 2>"$folder/rsvg.err"; then
  echo "Exports.svg renders: $(identify -format '%wx%h' "$folder/svg.png")"
  # The red card at (120, 120) in the page is at (20, 20) in the export.
  red=$(convert "$folder/svg.png" -format '%[pixel:p{50,50}]' info: 2>/dev/null)
  echo "Exports.svg pixel (50, 50): $red"
  case "$red" in srgb\(255,0,0\)|srgba\(255,0,0,1\)|red) ;; *) fail "the SVG does not draw the red card: $red" ;; esac
else
  fail "rsvg-convert cannot render Exports.svg: $(cat "$folder/rsvg.err")"
fi
if info=$(pdfinfo "$folder/Exports.pdf" 2>&1); then
  printf '%s\n' "$info" | grep -E '^(Pages|Page size):'
  printf '%s\n' "$info" | grep -q '^Pages: *1$' || fail "the PDF does not have one page"
else
  fail "pdfinfo cannot read Exports.pdf: $info"
fi
[ "$failures" -eq 0 ] && echo "PASS: outside programs read every export"
exit "$failures"
