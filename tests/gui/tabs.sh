#!/usr/bin/env bash
# Two launches in one test bed: the first merges two windows into tabs, the
# second must regroup them.
#   tabs.sh OPEN_DRIVER
set -u
driver=$1
"$driver" tabs-first || { echo "FAIL: the first launch"; exit 1; }
"$driver" tabs-second
