#!/usr/bin/env bash
# Two launches in one test bed (same private configuration folder): the
# first opens two projects, the second must bring both windows back.
#   restore.sh OPEN_DRIVER
set -u
driver=$1
"$driver" restore-first || { echo "FAIL: the first launch"; exit 1; }
"$driver" restore-second
