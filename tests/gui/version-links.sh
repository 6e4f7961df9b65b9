#!/usr/bin/env bash
# Version links through the desktop, inside scripts/gui-run: the application
# entry is installed in the run's private data folder (Exec = the built
# zorla), GIO must then name it the handler of the scheme, and the link
# driver checks that `gio open LINK` reaches the running instance. Before
# that, a self-test run must own a bus name of its own, never the
# application's.
#   version-links.sh ZORLA LINK_DRIVER DESKTOP_ENTRY
set -euo pipefail
zorla=$1
driver=$2
entry=$3

apps="$XDG_DATA_HOME/applications"
mkdir -p "$apps"
sed "s|^Exec=zorla |Exec=$zorla |" "$entry" >"$apps/zorla.desktop"
update-desktop-database "$apps"
handler=$(gio mime x-scheme-handler/zorla-version | sed -n 1p)
echo "$handler"
case "$handler" in
  *": zorla.desktop") ;;
  *) echo "FAIL: GIO does not name the installed entry for zorla-version links"; exit 1 ;;
esac


names() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.ListNames
}
out=$(mktemp)
"$zorla" --smoke-test >"$out" 2>&1 &
run=$!
own="'com.dravenholt.Zorla.SelfTest.P$run'"
seen=""
for _ in $(seq 1 200); do
  listed=$(names)
  case "$listed" in *"'com.dravenholt.Zorla'"*) echo "FAIL: the self-test run took the application's name"; exit 1 ;; esac
  case "$listed" in *"$own"*) seen=1; break ;; esac
  kill -0 "$run" 2>/dev/null || break
  sleep 0.1
done
status=0
wait "$run" || status=$?

[ -n "$seen" ] || { echo "FAIL: the self-test run never owned $own"; exit 1; }
echo "the self-test run owned $own and exited $status"
[ "$status" = 0 ] || { cat "$out"; echo "FAIL: the self-test run failed"; exit 1; }
rm -f "$out"
"$driver" || { echo "FAIL: the link driver"; exit 1; }
echo "PASS: version links reach the running instance; self-test runs keep to their own bus name"
