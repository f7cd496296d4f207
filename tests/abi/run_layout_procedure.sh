#!/usr/bin/env bash
# Runs the commands that docs/porting.md gives for holding a controller's
# headers against framework/ (its shell blocks under "Comparing the layout
# with the controller's headers", as written there) on a controller-probe/
# folder made from copies of framework/'s headers:
#   unchanged  the copies as they are: the commands exit 0
#   container  the copy of vqt_device.h with a member's type changed inside
#              a standard container: the commands fail, and the report names
#              the member
# The commands run in WORK_FOLDER, which stands in for the checkout's top
# folder (framework/ and tests/ are links to SOURCE_DIR's).
#
# Usage: run_layout_procedure.sh CASE SOURCE_DIR WORK_FOLDER
# Environment: QZ_SDK_COMPILER, QZ_SDK_SYSROOT, QZ_SDK_TRIPLE as the doc
# expects them.
set -euo pipefail

case_=$1 source=$2 work=$3
doc=$source/docs/porting.md
section="## Comparing the layout with the controller's headers"

# The section's shell blocks, without the indentation of the list items.
commands=$(awk -v section="$section" '
    $0 == section { inside = 1; next }
    inside && /^## / { inside = 0 }
    inside && /^ *```sh$/ { block = 1; match($0, /^ */); indent = RLENGTH; next }
    block && /^ *```$/ { block = 0; next }
    block { print substr($0, indent + 1) }' "$doc")
if ! grep -q '^abidiff ' <<<"$commands"; then
    echo "no abidiff command in the shell blocks of \"$section\" in $doc" >&2
    exit 1
fi

rm -rf "$work"
mkdir -p "$work/controller-probe/framework"
ln -s "$source/framework" "$work/framework"
ln -s "$source/tests" "$work/tests"
cp "$source"/framework/*.h "$work/controller-probe/framework/"

member=last_values_
case $case_ in
    unchanged) ;;
    container)
        header=$work/controller-probe/framework/vqt_device.h
        from="    std::map<std::string, float> $member;"
        grep -qxF "$from" "$header" || {
            echo "framework/vqt_device.h has no line \"$from\" to change" >&2
            exit 1
        }
        sed -i "s/^$from\$/    std::map<std::string, double> $member;/" "$header"
        ;;
    *)
        echo "unknown case $case_" >&2
        exit 1
        ;;
esac

status=0
output=$(cd "$work" && bash -euo pipefail -c "$commands" 2>&1) || status=$?
printf '%s\n' "$output"
echo "the commands of $doc exited $status"
case $case_ in
    unchanged)
        [ "$status" = 0 ] || exit 1
        [ -s "$work/controller-probe/controller.abi" ] || {
            echo "the commands wrote no controller-probe/controller.abi" >&2
            exit 1
        }
        ;;
    container)
        if [ "$status" = 0 ]; then
            echo "the commands accept the changed type of $member" >&2
            exit 1
        fi
        if ! grep -qE "^ +type of '[^']*[ :]$member' changed:\$" <<<"$output"; then
            echo "the report does not name $member" >&2
            exit 1
        fi
        ;;
esac
