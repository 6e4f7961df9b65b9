#!/usr/bin/env bash
# Two launches in one test bed (same private configuration folder): the
# first fills a project with pictures too large for the page's local storage
# and is killed with SIGKILL once their recovery copy is kept; the second
# must show them again.
#   large-recovery.sh OPEN_DRIVER
set -u
driver=$1
"$driver" large-first
status=$?
# 128 + SIGKILL: the application really died without closing anything.
if [ "$status" -ne 137 ]; then
  echo "FAIL: the first launch ended with status $status, not by SIGKILL"
  exit 1
fi
"$driver" large-second
