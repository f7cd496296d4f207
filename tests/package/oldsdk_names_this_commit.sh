#!/usr/bin/env bash
# The build inside the Debian 11 root (no git there) names the checkout's
# version and commit: `qz-host --version` of the oldsdk build says what
# cmake/QzVersion.cmake works out from git here, and what the native build's
# qz-host says, when there is one.
#
# Usage: tests/package/oldsdk_names_this_commit.sh   (after make test-oldsdk)
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() { printf 'oldsdk_names_this_commit: %s\n' "$*" >&2; exit 1; }

read -r version build_id < <(cmake -P cmake/QzVersion.cmake)
[[ $build_id != unknown ]] || fail "the checkout itself has no version from git"

said=$(bash scripts/oldsdk-run.sh build/oldsdk/host/qz-host --version)
first=$(head -n1 <<<"$said")
[[ $first == "qz-host $version" ]] || fail "oldsdk qz-host says '$first', the checkout is $version"
grep -q ": version $version, build $build_id\$" <<<"$said" \
    || fail "oldsdk plug-in line is not version $version, build $build_id:"$'\n'"$said"

for native in build/default/host/qz-host build/release/host/qz-host; do
    [[ -x $native ]] || continue
    native_first=$("$native" --version | head -n1)
    [[ $native_first == "$first" ]] || fail "$native says '$native_first', the oldsdk build '$first'"
    echo "oldsdk_names_this_commit: $native says the same"
done
echo "oldsdk_names_this_commit: $first, build $build_id"
