#!/usr/bin/env bash
# The interface group with the desktop's animations switched off in this
# bed's own GTK settings: the page must then match prefers-reduced-motion.
# Runs inside scripts/gui-run, whose XDG_CONFIG_HOME is private.
#   acceptance-reduced-motion.sh ZORLA
set -eu
mkdir -p "$XDG_CONFIG_HOME/gtk-4.0"
printf '[Settings]\ngtk-enable-animations=false\n' >"$XDG_CONFIG_HOME/gtk-4.0/settings.ini"
exec "$(dirname "$0")/acceptance-report.sh" "$1" ZORLA_ACCEPTANCE=interface interface=interface-reduced-motion
