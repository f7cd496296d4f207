#!/usr/bin/env bash
# Holds the old-SDK mipsel plug-in and the Debian 12 mipsel one against a
# system of the previous generation, in both directions:
#   - the old-SDK plug-in fits the SDK's sysroot (check-target-root) and takes
#     only symbols that Debian 11's jsoncpp and yaml-cpp define
#     (check-library-symbols, against the Debian 11 root's amd64 libraries);
#   - the Debian 12 plug-in is refused by both: for GLIBC_2.32 and
#     GLIBCXX_3.4.29, and for a yaml-cpp symbol Debian 11's library lacks.
# Each verdict is printed; the script exits 1 when one is not as expected.
#
# Usage: scripts/check-oldsdk-mipsel-fit.sh SDK OLD-PLUGIN DEBIAN12-PLUGIN DEBIAN11-ROOT
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2

if [ $# -ne 4 ]; then
    echo "usage: check-oldsdk-mipsel-fit.sh SDK OLD-PLUGIN DEBIAN12-PLUGIN DEBIAN11-ROOT" >&2
    exit 2
fi
sysroot=$1/sysroot
old=$2
new=$3
libs=$4/usr/lib/x86_64-linux-gnu
debian11=("$(readlink -f "$libs/libjsoncpp.so.24")" "$(readlink -f "$libs/libyaml-cpp.so.0.6")")
failed=0

# expect STATUS LINE-PATTERN COMMAND...: the command exits with STATUS and,
# when it fails, prints only lines that match LINE-PATTERN, at least one.
expect() {
    local status=$1 pattern=$2 output got
    shift 2
    echo "\$ $*"
    output=$("$@" 2>&1)
    got=$?
    [ -z "$output" ] || printf '%s\n' "$output"
    if [ "$got" -ne "$status" ] ||
        { [ "$status" -ne 0 ] && { [ -z "$output" ] || grep -vq "$pattern" <<<"$output"; }; }; then
        echo "check-oldsdk-mipsel-fit: expected exit $status${pattern:+ with only \"$pattern\" lines}, got $got" >&2
        failed=1
    fi
}

expect 0 "" scripts/check-target-root "$sysroot" "$old"
expect 1 '^missing version GLIBC' scripts/check-target-root "$sysroot" "$new"
expect 0 "" scripts/check-library-symbols "$old" "${debian11[@]}"
expect 1 '^missing YAML::' scripts/check-library-symbols "$new" "${debian11[@]}"
exit "$failed"
