#!/usr/bin/env bash
# Features reached from the menus, keys and the inspector write files that
# outside programs read: gst-discoverer-1.0 finds VP8 video in the MP4 from
# Prototype > Export Animation…, ImageMagick finds the Display P3 profile in
# the PNG exported after the inspector set the document to Display P3, the
# saved project keeps the choice, and the PDF chosen in File > Import…'s
# panel opens as a frame of its page's size. Runs inside scripts/gui-run.
#   reach-readers.sh DRIVER
set -u
driver=$1
folder=$(mktemp -d "${TMPDIR:-/tmp}/zorla-reach.XXXXXX")
trap 'rm -rf "$folder"' EXIT

# A one-page PDF of 200 by 100 points written by cairo.
cat > "$folder/page.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="200pt" height="100pt" viewBox="0 0 200 100">
  <rect x="20" y="20" width="80" height="60" fill="#e03131"/>
</svg>
SVG
rsvg-convert -f pdf -o "$folder/Page.pdf" "$folder/page.svg" || { echo "FAIL: rsvg-convert wrote no PDF"; exit 1; }

out=$("$driver" "$folder" 2>&1)
status=$?
printf '%s\n' "$out"
[ "$status" -eq 0 ] || exit 1

failures=0
fail() { echo "FAIL: $*"; failures=1; }

if info=$(gst-discoverer-1.0 "$folder/Animated.mp4" 2>&1); then
  codec=$(printf '%s\n' "$info" | sed -n 's/^ *video #[0-9]*: //p' | head -1)
  echo "Animated.mp4: $codec"
  [ "$codec" = "VP8" ] || fail "Animated.mp4 holds '$codec', expected VP8"
else
  fail "gst-discoverer-1.0 cannot read Animated.mp4: $info"
fi

description=$(identify -verbose "$folder/Animated.png" 2>&1 | sed -n 's/^ *icc:description: //p' | head -1)
echo "Animated.png ICC profile: ${description:-none}"
case "$description" in
  *"Display P3"*) ;;
  *) fail "the PNG carries no Display P3 profile" ;;
esac

grep -q '"colorProfile":"display-p3"' "$folder/Animated.ixa" || fail "the saved project does not keep Display P3"

size=$(pdfinfo "$folder/Page.pdf" | sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1x\2/p')
frame=$(printf '%s\n' "$out" | sed -n 's/^imported frame //p')
echo "Page.pdf is ${size} pt; the imported frame is ${frame}"
[ -n "$frame" ] && [ "$frame" = "$(printf '%s' "$size" | sed 's/\.0*x/x/; s/\.0*$//')" ] ||
  fail "the imported frame is '$frame', the PDF page '$size'"

[ "$failures" -eq 0 ] && echo "PASS: the video, the Display P3 PNG and project, and the imported PDF page read back"
exit "$failures"
