#!/usr/bin/env bash
# tests/target/compare.sh on a table of outputs made from one small run of
# the checks, each against that run, with the status it must give: the same
# run on a controller east or west of UTC, or one whose clock says Z, with
# its own root and work folder, agrees (0); one changed value differs (1); a
# run cut short holds no checks (2).
#
# Usage: compare_cases.sh WORK
set -euo pipefail

work=$1
compare=$(dirname "$0")/compare.sh
rm -rf "$work"
mkdir -p "$work"

cat >"$work/expected.txt" <<'EOF'
=== root /srv/rootfs
=== work /tmp/qz-user
=== begin example
== round 3  DI 1=0 2=1 3=1
17 published  data id 17  value1 0  value2 1  value3 1  at 2026-12-22T01:40:56+00:00
17 ALARM RAISED  40F4F0101001  at 2026-12-22T01:40:56+00:00
=== end example status 0
=== begin cache-after-restart
cache /tmp/qz-user/pdu.cache: the device took the cached record
=== end cache-after-restart status 0
=== begin kill-loop
20 kills: 0 left a broken cache or more than one temporary file
=== end kill-loop status 0
EOF

# case NAME STATUS SED...: the expected run changed by SED must give STATUS.
failures=0
case_() {
    local name=$1 want=$2 got=0
    shift 2
    sed "$@" "$work/expected.txt" >"$work/$name.txt"
    "$compare" "$work/expected.txt" "$work/$name.txt" >"$work/$name.diff" 2>&1 || got=$?
    if [ "$got" = "$want" ]; then
        echo "$name: status $got"
    else
        echo "$name: status $got, expected $want:" >&2
        cat "$work/$name.diff" >&2
        failures=$((failures + 1))
    fi
}
controller=(-e 's|/srv/rootfs||' -e 's|/tmp/qz-user|/tmp/qz-checks|')
case_ same 0 -e ''
case_ west_of_utc 0 "${controller[@]}" -e 's/2026-12-22T01:40:56+00:00/2026-12-21T20:40:56-05:00/'
case_ east_of_utc 0 "${controller[@]}" -e 's/2026-12-22T01:40:56+00:00/2026-12-22T07:10:56+05:30/'
case_ utc_as_z 0 "${controller[@]}" -e 's/+00:00/Z/'
case_ west_with_a_changed_value 1 "${controller[@]}" -e 's/+00:00/-05:00/' \
    -e '/published/s/value2 1/value2 0/'
case_ changed_line 1 -e 's/ALARM RAISED/ALARM raised/'
case_ cut_short 2 -e '/^=== begin kill-loop/,$d'
[ "$failures" = 0 ]
