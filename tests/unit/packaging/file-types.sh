#!/usr/bin/env bash
# The desktop's file types for what Zorla opens: ".ixa" projects, and ".fig"
# design files told apart from XFig drawings (same extension) by their first
# bytes; the application entry offers Zorla for both and for version links.
# Checked against a private MIME database built from the system's own types
# and ours. Exits 77 (skipped) where the MIME tools are missing.
set -euo pipefail
packaging=$(cd "$1" && pwd)
command -v update-mime-database >/dev/null && command -v gio >/dev/null || exit 77
system=/usr/share/mime/packages/freedesktop.org.xml
[ -f "$system" ] || exit 77

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/share/mime/packages" "$scratch/files"
cp "$system" "$scratch/share/mime/packages/"
cp "$packaging/zorla-mime.xml" "$scratch/share/mime/packages/zorla.xml"
update-mime-database "$scratch/share/mime" 2>/dev/null

cd "$scratch/files"
printf 'fig-kiwi\0\0\0\x01body' > kiwi.fig
printf 'PK\003\004zip body' > zip.FIG
printf '#FIG 3.2  Produced by xfig\nLandscape\n' > drawing.fig
printf '{"format":"tessaron-ui","version":2,"id":"a","pages":[]}' > board.ixa

failed=0
expect() {
  local type
  type=$(XDG_DATA_HOME="$scratch/none" XDG_DATA_DIRS="$scratch/share" gio info -a standard::content-type "$1" 2>/dev/null |
    sed -n 's/^ *standard::content-type: //p')
  if [ "$type" != "$2" ]; then
    echo "FAIL: $1 is \"$type\", expected \"$2\""
    failed=1
  fi
}
expect kiwi.fig application/x-zorla-design
expect zip.FIG application/x-zorla-design
expect drawing.fig image/x-xfig
expect board.ixa application/x-zorla-project

entry="$packaging/zorla.desktop"
# %U: file managers hand over files as URIs, browsers and `gio open` links.
grep -qx 'Exec=zorla %U' "$entry" || { echo "FAIL: the entry must hand over files and links (%U)"; failed=1; }
mime=$(sed -n 's/^MimeType=//p' "$entry")
for type in application/x-zorla-project application/x-zorla-design x-scheme-handler/zorla-version; do
  case ";$mime" in *";$type;"*) ;; *) echo "FAIL: the entry does not offer $type"; failed=1 ;; esac
done
[ "$failed" = 0 ] && echo "file types and the application entry agree"
exit "$failed"
