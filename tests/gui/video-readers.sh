#!/usr/bin/env bash
# The animation exports open in GStreamer's own reader: gst-discoverer-1.0
# finds a VP8 video stream in the MP4 and in the WebM, at the size of the
# exported selection and with the motion's duration of one second (within
# one frame at 24 per second). Runs inside scripts/gui-run.
#   video-readers.sh DRIVER
set -u
driver=$1
folder=$(mktemp -d "${TMPDIR:-/tmp}/zorla-animation.XXXXXX")
trap 'rm -rf "$folder"' EXIT
"$driver" "$folder" animation || exit 1

failures=0
fail() { echo "FAIL: $*"; failures=1; }

for f in Animated.mp4 Animated.webm; do
  if ! info=$(gst-discoverer-1.0 "$folder/$f" 2>&1); then
    fail "gst-discoverer-1.0 cannot read $f: $info"
    continue
  fi
  codec=$(printf '%s\n' "$info" | sed -n 's/^ *video #[0-9]*: //p' | head -1)
  width=$(printf '%s\n' "$info" | sed -n 's/^ *Width: //p' | head -1)
  height=$(printf '%s\n' "$info" | sed -n 's/^ *Height: //p' | head -1)
  duration=$(printf '%s\n' "$info" | sed -n 's/^ *Duration: //p' | head -1)
  container=$(printf '%s\n' "$info" | sed -n 's/^ *container #[0-9]*: //p' | head -1)
  echo "$f: $container, $codec ${width}x$height, $duration"
  [ "$codec" = "VP8" ] || fail "$f holds '$codec', expected VP8"
  # Everything selected: the two frames from x 100 to 600 and y 100 to 260.
  [ "${width}x$height" = "500x160" ] || fail "$f is ${width}x$height, expected 500x160"
  seconds=$(printf '%s\n' "$duration" | awk -F: 'NF == 3 { printf "%.6f", $1 * 3600 + $2 * 60 + $3 }')
  awk -v s="${seconds:-0}" 'BEGIN { exit !(s >= 1 - 1/24 && s <= 1 + 1/24) }' ||
    fail "$f lasts '$duration', expected one second"
done
[ "$failures" -eq 0 ] && echo "PASS: GStreamer reads both animation exports as VP8 of the motion's size and length"
exit "$failures"
