#!/usr/bin/env bash
# The acceptance groups are named once, in the self-test's table
# (main/selftest/acceptance/AcceptanceSmoke.cpp, acceptanceSteps); the whole
# run's script and the per-area GUI tests name them again. Fails when the
# whole run's list is not the table in its order, when a per-area test names
# a group the table lacks, labels other groups than it filters, or has no
# label file, and when the per-area tests together leave a group out.
#   acceptance-groups.sh SOURCE_DIR
set -u
src=$1
gui=$src/tests/gui
status=0
fail() { echo "FAIL: $*"; status=1; }

table=$(sed -n '/SelfTestRun::acceptanceSteps(/,/^}/p' "$src/main/selftest/acceptance/AcceptanceSmoke.cpp" |
  sed -nE 's/^[[:space:]]*\{"([a-z0-9-]+)",.*/\1/p')
[ -n "$table" ] || { echo "FAIL: no groups read from acceptanceSteps"; exit 1; }

# The whole run: every group, in table order ("name=label" names its label file).
full=$(sed -n '/^groups=(/,/)/p' "$gui/acceptance-full.sh" | sed 's/^groups=(//; s/)//' | tr -s ' \n' '\n' |
  sed '/^$/d')
if ! diff <(echo "$table") <(echo "$full" | sed 's/=.*//') >/dev/null; then
  fail "acceptance-full.sh's groups differ from acceptanceSteps:"
  diff <(echo "$table") <(echo "$full" | sed 's/=.*//')
fi

# The per-area tests: "ZORLA_ACCEPTANCE=a,b name name=label ...", each CMake
# call joined onto one line.
covered=""
while IFS= read -r line; do
  filter=$(echo "$line" | sed -nE 's/.*ZORLA_ACCEPTANCE=([a-z0-9,-]+).*/\1/p')
  labels=$(echo "$line" | sed -E 's/.*ZORLA_ACCEPTANCE=[a-z0-9,-]+//; s/\).*//')
  wanted=$(echo "$filter" | tr ',' '\n' | sort)
  named=$(for l in $labels; do echo "${l%%=*}"; done | sort)
  [ "$wanted" = "$named" ] || fail "labels ($labels) are not the groups filtered ($filter)"
  for g in $wanted; do
    echo "$table" | grep -qx -- "$g" || fail "$filter names $g, which acceptanceSteps lacks"
  done
  for l in $labels; do
    file=$gui/labels/acceptance/${l#*=}.txt
    [ -f "$file" ] || fail "no label file $file"
  done
  covered+="$wanted"$'\n'
done < <({ tr '\n' ' ' <"$gui/CMakeLists.txt" | sed 's/zorla_gui_test(/\n&/g'; echo; cat "$gui/acceptance-reduced-motion.sh"; } |
  grep 'ZORLA_ACCEPTANCE=[a-z]')
for l in $full; do
  [ -f "$gui/labels/acceptance/${l#*=}.txt" ] || fail "no label file for $l"
done
missing=$(comm -23 <(echo "$table" | sort) <(echo "$covered" | sed '/^$/d' | sort -u))
[ -z "$missing" ] || fail "no per-area test runs: $(echo $missing)"

[ "$status" -eq 0 ] && echo "$(echo "$table" | wc -l) acceptance groups named alike in every list"
exit "$status"
