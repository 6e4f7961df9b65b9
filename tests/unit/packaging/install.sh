#!/usr/bin/env bash
# An install into a private prefix: the served editor bundle holds what the
# page loads and the helper archive but no development page or tools, the
# thumbnailer entry names the installed program, and the application entry
# validates, starts the installed program by its absolute path (the prefix
# need not be on PATH; a space in it is quoted) and names an installed icon.
#   install.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

failed=0
fail() { echo "FAIL: $*"; failed=1; }
bundle="$prefix/share/zorla/editor"
for wanted in index.html commands.json menu-order.json js/main.js js/joined/main.js css tessaron-mcp.zip; do
  [ -e "$bundle/$wanted" ] || fail "the bundle lacks $wanted"
done
for unwanted in dev tools THIRD-PARTY.md; do
  [ ! -e "$bundle/$unwanted" ] || fail "the bundle serves $unwanted"
done
compgen -G "$prefix/share/doc/*/THIRD-PARTY.md" >/dev/null || fail "the bundle data's notice is not installed"
thumbnailer="$prefix/share/thumbnailers/zorla.thumbnailer"
grep -qx "TryExec=$prefix/bin/zorla-thumbnailer" "$thumbnailer" || fail "the thumbnailer entry does not name $prefix/bin/zorla-thumbnailer"
for program in zorla zorla-preview zorla-thumbnailer zorla-index zorla-ax-probe; do
  [ -x "$prefix/bin/$program" ] || fail "$program is not installed"
done
entry="$prefix/share/applications/com.dravenholt.Zorla.desktop"
desktop-file-validate "$entry" || fail "the application entry does not validate"
grep -qx "TryExec=$prefix/bin/zorla" "$entry" || fail "the application entry's TryExec does not name $prefix/bin/zorla"
grep -qx "Exec=$prefix/bin/zorla %U" "$entry" || fail "the application entry's Exec does not start $prefix/bin/zorla"
grep -qx "StartupWMClass=zorla" "$entry" || fail "the application entry names no window class"
spaced="$scratch/with space"
cmake --install "$build" --prefix "$spaced" >/dev/null
spacedEntry="$spaced/share/applications/com.dravenholt.Zorla.desktop"
grep -qx "Exec=\"$spaced/bin/zorla\" %U" "$spacedEntry" || fail "a prefix with a space is not quoted in Exec"
desktop-file-validate "$spacedEntry" || fail "the entry of a prefix with a space does not validate"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -n "$icon" ] || fail "the application entry names no icon"
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the icon $icon is not installed"
[ "$failed" = 0 ] && echo "the install holds the served bundle without development files and an entry that starts it"
exit "$failed"
