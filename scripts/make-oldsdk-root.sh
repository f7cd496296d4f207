#!/usr/bin/env bash
# Makes, once, a Debian 11 (bullseye) amd64 root that stands in for an SDK one
# generation older than the build machine: GCC 10, jsoncpp 1.9.4, yaml-cpp
# 0.6.3, Boost 1.74 and GoogleTest 1.10, libabigail's tools for the layout
# test and pyelftools for the scripts that read ELF files (target-needs,
# check-target-root). The packages come from the Debian
# archive that this machine's apt sources name.
#
# Bullseye's own CMake (3.18) is older than the project needs, so the build
# machine's CMake is copied in under /opt/qz-cmake together with the shared
# libraries it runs on, its loader included; the copies are re-pointed at
# that folder, so they run inside the root without touching its libraries
# and the compilers they start are the root's own.
#
# Usage: scripts/make-oldsdk-root.sh [ROOT]   (default build/oldsdk-root)
# Environment: QZ_OLDSDK_MIRROR overrides the archive.
set -euo pipefail
cd "$(dirname "$0")/.."

root=${1:-build/oldsdk-root}
suite=bullseye
packages=(
    g++ make ninja-build pkg-config file binutils
    libjsoncpp-dev libyaml-cpp-dev libboost-dev
    googletest libgtest-dev libgmock-dev abigail-tools python3-pyelftools
)

if [ -e "$root/.qz-ready" ]; then
    echo "make-oldsdk-root: $root is ready"
    exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "make-oldsdk-root: debootstrap needs root" >&2
    exit 1
fi

# The first Debian archive in the apt sources (deb822 or one-line form).
mirror=${QZ_OLDSDK_MIRROR:-}
if [ -z "$mirror" ]; then
    mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
        awk '$1 == "URIs:" && $2 ~ /\/debian\/?$/ { print $2; exit }')
fi
if [ -z "$mirror" ]; then
    mirror=$(awk '$1 == "deb" && $3 !~ /security/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
fi
if [ -z "$mirror" ]; then
    echo "make-oldsdk-root: no Debian archive in the apt sources; set QZ_OLDSDK_MIRROR" >&2
    exit 1
fi

# Made beside the final place and moved there when complete, so that a root
# that exists is a whole one.
partial="$root.partial"
rm -rf "$partial"
mkdir -p "$(dirname "$root")"
echo "make-oldsdk-root: debootstrap $suite from $mirror"
include=$(IFS=,; echo "${packages[*]}")
debootstrap --variant=minbase --arch=amd64 --include="$include" \
    "$suite" "$partial" "$mirror" >"$partial.log" 2>&1 || {
    tail -20 "$partial.log" >&2
    echo "make-oldsdk-root: debootstrap failed; log in $partial.log" >&2
    exit 1
}
rm -rf "$partial/var/cache/apt/archives"/*.deb

# The build machine's CMake, with its libraries and loader.
opt="$partial/opt/qz-cmake"
mkdir -p "$opt/bin" "$opt/lib" "$opt/share"
cmake_version=$(cmake --version | awk 'NR == 1 { split($3, v, "."); print v[1] "." v[2] }')
cp -a "/usr/share/cmake-$cmake_version" "$opt/share/"
for tool in cmake ctest; do
    cp "$(command -v "$tool")" "$opt/bin/$tool"
done
loader=
for lib in $(ldd "$opt/bin/cmake" "$opt/bin/ctest" | awk '$2 == "=>" { print $3 } $1 ~ /^\// && $1 !~ /:$/ { print $1 }' | sort -u); do
    cp -L "$lib" "$opt/lib/"
    case "$lib" in */ld-linux*) loader=$(basename "$lib") ;; esac
done
if [ -z "$loader" ]; then
    echo "make-oldsdk-root: no loader found for cmake" >&2
    exit 1
fi
# DT_RPATH, unlike DT_RUNPATH, also serves the libraries' own needs, so that
# none of them is taken from the root.
for tool in cmake ctest; do
    patchelf --set-interpreter "/opt/qz-cmake/lib/$loader" --force-rpath \
        --set-rpath /opt/qz-cmake/lib "$opt/bin/$tool"
done
ln -sf /opt/qz-cmake/bin/cmake "$partial/usr/local/bin/cmake"
ln -sf /opt/qz-cmake/bin/ctest "$partial/usr/local/bin/ctest"

{
    echo "suite=$suite"
    echo "mirror=$mirror"
    echo "cmake=$cmake_version"
} >"$partial/.qz-ready"
rm -rf "$root"
mv "$partial" "$root"
mv "$partial.log" "$root.log"
echo "make-oldsdk-root: $root is ready"
