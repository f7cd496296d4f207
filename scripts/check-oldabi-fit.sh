#!/usr/bin/env bash
# Holds the stand-in host of an SDK with libstdc++'s old string ABI
# (-D_GLIBCXX_USE_CXX11_ABI=0) against two plug-ins, on that SDK's sysroot
# with the build installed in /opt/qz, as on a controller (check-target-root
# --host, which binds every symbol as dlopen(RTLD_NOW) in that host would):
#   - the plug-in built with the same SDK loads;
#   - a plug-in of the new string ABI is refused, for symbols the host defines
#     with the other std::string, and the check says so;
#   - the command of docs/porting.md that tells a host's string ABI, run as
#     written on the build's qz-host, counts its symbols of the old one only.
# Each verdict is printed; the script exits 1 when one is not as expected.
#
# Usage: scripts/check-oldabi-fit.sh OLDABI-SDK OLDABI-BUILD NEWABI-PLUGIN
#   OLDABI-BUILD is the SDK's build folder; the root is made in its
#   controller-root/ (the sysroot's files hard-linked where they can be).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2

if [ $# -ne 3 ]; then
    echo "usage: check-oldabi-fit.sh OLDABI-SDK OLDABI-BUILD NEWABI-PLUGIN" >&2
    exit 2
fi
root=$2/controller-root
host=$root/opt/qz/bin/qz-host
old=$root/opt/qz/lib/qz/qz_ac_pdu.so
new=$3
failed=0

rm -rf "$root"
{ cp -al "$1/sysroot" "$root" 2>/dev/null || { rm -rf "$root" && cp -a "$1/sysroot" "$root"; }; } &&
    DESTDIR=$(realpath "$root") cmake --install "$2" --prefix /opt/qz >/dev/null || exit 2

# expect STATUS COMMAND...: the command exits with STATUS; a refusal must
# name the string ABI in a line of its own.
expect() {
    local status=$1 output got
    shift
    echo "\$ $*"
    output=$("$@" 2>&1)
    got=$?
    [ -z "$output" ] || printf '%s\n' "$output"
    if [ "$got" -ne "$status" ]; then
        echo "check-oldabi-fit: expected exit $status, got $got" >&2
        failed=1
    elif [ "$status" -ne 0 ] && ! grep -q '^string ABI: .* build the plug-in with -D_GLIBCXX_USE_CXX11_ABI=0' <<<"$output"; then
        echo "check-oldabi-fit: expected a \"string ABI:\" line naming -D_GLIBCXX_USE_CXX11_ABI=0" >&2
        failed=1
    elif [ "$status" -ne 0 ] && ! grep -q '^string ABI: [^(]*libqz_host_runtime\.so[^(]* define' <<<"$output"; then
        # The host's own library defines the VQTVDevice operations: the line
        # names it among those that define the symbols, not one library alone.
        echo "check-oldabi-fit: expected the \"string ABI:\" line to name libqz_host_runtime.so" >&2
        failed=1
    fi
}

# The porting guide's count, from its block after "To tell a controller's
# string ABI": the command (its "$ " line and those that continue it), with
# rootfs/PATH/TO/HOST standing for the host program.
command=$(awk '
    /^To tell a controller.s string ABI/ { section = 1 }
    section && /^```$/ { if (block) exit; block = 1; next }
    block && /^\$ / { sub(/^\$ /, ""); taking = 1 }
    block && taking && /^[0-9]/ { exit }
    block && taking { print }' docs/porting.md)
if [ -z "$command" ]; then
    echo "check-oldabi-fit: docs/porting.md has no command to tell a host's string ABI" >&2
    failed=1
else
    counted=$(bash -o pipefail -c "${command//rootfs\/PATH\/TO\/HOST/$2/host/qz-host}" 2>&1)
    echo "porting.md's count on $2/host/qz-host: $counted"
    if ! grep -qxE '0 symbols with the new std::string, [1-9][0-9]* with the old' <<<"$counted"; then
        echo "check-oldabi-fit: expected only symbols with the old std::string" >&2
        failed=1
    fi
fi

expect 0 scripts/check-target-root "$root" "$old" --host "$host"
expect 1 scripts/check-target-root "$root" "$new" --host "$host"
exit "$failed"
