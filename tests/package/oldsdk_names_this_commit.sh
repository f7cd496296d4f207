#!/usr/bin/env bash
# The build inside the Debian 11 root (no git there) names the checkout's
# version and commit: `qz-host --version` of the oldsdk build says what
# cmake/QzVersion.cmake works out from git here, and what the native builds'
# qz-host says (build/default, build/release), where there are any.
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

# A native build is brought to this checkout first: it configures again
# when the commit has moved.
for build in build/default build/release; do
    [[ -f $build/CMakeCache.txt ]] || continue
    cmake --build "$build" --target qz-host >/dev/null || fail "cannot build qz-host in $build"
    native=$build/host/qz-host
    # Read whole: qz-host fails when its output is cut off.
    native_said=$("$native" --version)
    native_first=$(head -n1 <<<"$native_said")
    [[ $native_first == "$first" ]] || fail "$native says '$native_first', the oldsdk build '$first'"
    echo "oldsdk_names_this_commit: $native says the same"
done
echo "oldsdk_names_this_commit: $first, build $build_id"
