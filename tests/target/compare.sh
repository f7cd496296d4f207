#!/usr/bin/env bash
# Compares two outputs of tests/target/checks.sh (each may be a whole
# console log): the lines from its first section to the end of its last,
# with the times (with any offset from UTC, east or west, or Z) and each
# output's own root and work folder masked, as `diff -u` shows them. Exits 0 when they are the same, 1 when they differ,
# 2 when either holds no checks.
#
# Usage: tests/target/compare.sh EXPECTED ACTUAL
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: compare.sh EXPECTED ACTUAL" >&2
    exit 2
fi

masked() {
    local root work
    root=$(sed -n 's/^=== root //p' "$1" | head -n 1)
    work=$(sed -n 's/^=== work //p' "$1" | head -n 1)
    if [ -z "$work" ] || ! grep -q '^=== end kill-loop ' "$1"; then
        echo "compare: $1 holds no whole run of the checks" >&2
        return 2
    fi
    sed -n '/^=== begin /,/^=== end kill-loop /p' "$1" |
        sed -E -e "s|$work|<work>|g" -e "${root:+s|$root||g}" \
            -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2}[T ][0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?([+-][0-9]{2}:?[0-9]{2}|Z)?/<time>/g'
}

expected=$(masked "$1") || exit 2
actual=$(masked "$2") || exit 2
diff -u --label "$1" --label "$2" <(echo "$expected") <(echo "$actual")
