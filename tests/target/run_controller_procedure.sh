#!/usr/bin/env bash
# Runs the commands that docs/porting.md gives for a first test on a real
# controller (the shell blocks under "The same on a real controller", as
# written there) with Debian's mipsel cross compiler as the controller's SDK
# and a copy of a mipsel root (the sysroot scripts/make-mipsel-sysroot.sh
# makes) as the copy of its root file system:
#   1. the build block, in WORK (which stands in for the checkout's top
#      folder: a copy of its files), ending in qz-first-test.tar.gz;
#   2. the controller's part on a stand-in: the tarball unpacked at the top
#      of another copy of the root, and its checks (/usr/local/bin/qz-checks)
#      run there under user-mode emulation, in a time zone west of UTC, into
#      checks.txt; its measurement is not run;
#   3. the block of the reference run and its comparison, which must find
#      every line the same;
# then compare.sh on the stand-in's output with one value changed, which
# must differ.
#
# Needs root (scripts/sysroot-run) and Debian's qemu-user-static.
# Usage: run_controller_procedure.sh SYSROOT WORK
# Environment: CMAKE_BUILD_PARALLEL_LEVEL for the build block's build.
set -euo pipefail

source=$(realpath "$(dirname "$0")/../..")
sysroot=$(realpath "$1")
work=$(realpath -m "$2")
doc=$source/docs/porting.md
section="### The same on a real controller"
fail() { echo "run_controller_procedure: $*" >&2; exit 1; }
say() { echo "run_controller_procedure: $*"; }

# The section's shell blocks, each as one text.
blocks=$(awk -v section="$section" '
    $0 == section { inside = 1; next }
    inside && /^##/ { inside = 0 }
    inside && /^```sh$/ { block = 1; next }
    block && /^```$/ { block = 0; printf "%c", 0; next }
    block { print }' "$doc" | tr '\0' '\036')
IFS=$'\036' read -r -d '' build controller reference <<<"$blocks" || true
reference=${reference%%$'\036'*}
grep -q '^tar -C stage -czf qz-first-test.tar.gz' <<<"$build" ||
    fail "the first block of \"$section\" does not make qz-first-test.tar.gz"
grep -q 'sh /usr/local/bin/qz-checks >/tmp/checks.txt' <<<"$controller" ||
    fail "the second block of \"$section\" does not run /usr/local/bin/qz-checks into /tmp/checks.txt"
grep -q '^tests/target/compare.sh user-mode.txt checks.txt$' <<<"$reference" ||
    fail "the third block of \"$section\" does not compare user-mode.txt with checks.txt"

# WORK: a copy of the checkout's files (those git tracks or would track),
# about 2 MB.
rm -rf "$work"
mkdir -p "$work"
git -C "$source" ls-files -z --cached --others --exclude-standard |
    (cd "$source" && xargs -0 cp --parents -a -t "$work")
# The build names this checkout's version: WORK is no git checkout.
cmake -DWRITE="$work/qz-version.cmake" -P "$source/cmake/QzVersion.cmake"
cp -a "$sysroot" "$work/rootfs"
export QZ_SDK_COMPILER=mipsel-linux-gnu- QZ_SDK_SYSROOT=$sysroot
unset QZ_SDK_NAME QZ_SDK_TRIPLE

say "the build block"
(cd "$work" && bash -euo pipefail -c "$build") || fail "the build block failed"

say "the controller's checks, on a stand-in west of UTC"
controller_root=$work/controller-root
cp -a "$sysroot" "$controller_root"
tar -C "$controller_root" -xzf "$work/qz-first-test.tar.gz"
QZ_HOST="$source/scripts/sysroot-run --qemu /usr/bin/qemu-mipsel-static --bind $controller_root \
$controller_root $controller_root/usr/local/bin/qz-host" QZ_ROOT=$controller_root \
    QZ_WORK=/tmp/qz-checks-$$ QZ_FOREIGN_PLUGIN=/nonexistent TZ=America/New_York \
    sh "$controller_root/usr/local/bin/qz-checks" >"$work/checks.txt" 2>&1
rm -rf "/tmp/qz-checks-$$"
grep -q -- '-05:00$' "$work/checks.txt" || fail "the stand-in wrote no time west of UTC"

say "the reference run and the comparison"
rm -rf /tmp/qz-user
status=0
(cd "$work" && bash -euo pipefail -c "$reference") >"$work/reference.txt" 2>&1 || status=$?
cat "$work/reference.txt"
[ "$status" = 0 ] || fail "the reference block exited $status"
for name in example transfer-switch cache-first-run cache-after-restart check-devices sigterm kill-loop; do
    grep -qx "=== end $name status 0" "$work/user-mode.txt" || fail "user-mode.txt: $name did not end with status 0"
done
grep -q '+00:00$' "$work/user-mode.txt" || fail "the reference run wrote no time of UTC"

sed '0,/value1 1/s//value1 0/' "$work/checks.txt" >"$work/checks.changed.txt"
status=0
"$source/tests/target/compare.sh" "$work/user-mode.txt" "$work/checks.changed.txt" >/dev/null || status=$?
[ "$status" = 1 ] || fail "compare.sh gives $status for a run with one value changed, not 1"
say "the blocks ran as written; compare.sh: 0 for the run west of UTC, 1 with one value changed"
