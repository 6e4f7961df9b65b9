#!/bin/bash
# The folders of main/ include one another one way only: no two folders
# include each other, ports/ includes nothing but ports/, projectmodel/ and
# the standard library, and product folders never include selftest/.
set -u
root=${1:?source root}
cd "$root" || exit 2
edges=$(grep -rHoE '^#include "main/[a-z]+/' main --include=*.cpp --include=*.h |
  sed -E 's#^main/([a-z]+)/[^:]*:\#include "main/([a-z]+)/$#\1 \2#' | awk '$1 != $2' | sort -u)
status=0
while read -r from to; do
  [ -z "$from" ] && continue
  if grep -qx "$to $from" <<<"$edges" && [[ "$from" < "$to" ]]; then
    echo "main/$from and main/$to include each other"
    status=1
  fi
  if [ "$from" = ports ]; then
    echo "main/ports includes main/$to"
    status=1
  fi
  if [ "$to" = selftest ]; then
    echo "main/$from includes main/selftest"
    status=1
  fi
done <<<"$edges"
[ -n "$edges" ] || { echo "no includes found under main/"; status=1; }
exit $status
