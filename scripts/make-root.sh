#!/usr/bin/env bash
# Makes, once, the amd64 root of one controller generation, named by its file
# in scripts/roots/ (its Debian suite, its packages and its folder under
# build/), with debootstrap from the Debian archive that this machine's apt
# sources name.
#
# Where the generation's own CMake is older than the project needs
# (copy_cmake=yes), the build machine's CMake is copied in under
# /opt/qz-cmake together with the shared libraries it runs on, its loader
# included; the copies are re-pointed at that folder, so they run inside the
# root without touching its libraries and the compilers they start are the
# root's own.
#
# Usage: scripts/make-root.sh GENERATION [ROOT]   (e.g. oldsdk, nextsdk)
# Environment: QZ_<GENERATION>_MIRROR (e.g. QZ_OLDSDK_MIRROR) overrides the
# archive; QZ_DOWNLOAD_TRIES and QZ_DOWNLOAD_WAIT (scripts/download-retries.sh)
# how often and after how long debootstrap runs again when downloads fail.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/download-retries.sh

generation=${1:?usage: scripts/make-root.sh GENERATION [ROOT]}
me="make-root $generation"
definition=scripts/roots/$generation
if [ ! -f "$definition" ]; then
    echo "$me: no generation $generation in scripts/roots/" >&2
    exit 1
fi
source "$definition"
root=${2:-$default_root}

if [ -e "$root/.qz-ready" ]; then
    echo "$me: $root is ready"
    exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "$me: debootstrap needs root" >&2
    exit 1
fi

# The first Debian archive in the apt sources (deb822 or one-line form).
mirror_variable=QZ_${generation^^}_MIRROR
mirror=${!mirror_variable:-}
if [ -z "$mirror" ]; then
    mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
        awk '$1 == "URIs:" && $2 ~ /\/debian\/?$/ { print $2; exit }')
fi
if [ -z "$mirror" ]; then
    mirror=$(awk '$1 == "deb" && $3 !~ /security/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
fi
if [ -z "$mirror" ]; then
    echo "$me: no Debian archive in the apt sources; set $mirror_variable" >&2
    exit 1
fi

# Made beside the final place and moved there when complete, so that a root
# that exists is a whole one. The packages are kept in a folder of their own
# until then, so that a run again after failed downloads fetches only the
# rest.
partial="$root.partial"
debs="$root.debs"
mkdir -p "$(dirname "$root")" "$debs"
debs=$(cd "$debs" && pwd)
include=$(IFS=,; echo "${packages[*]}")
debootstrap_root() {
    rm -rf "$partial"
    debootstrap --variant=minbase --arch=amd64 --include="$include" --cache-dir="$debs" \
        "$suite" "$partial" "$mirror"
}
echo "$me: debootstrap $suite from $mirror"
: >"$partial.log"
until_downloaded "$partial.log" debootstrap_root || {
    tail -20 "$partial.log" >&2
    echo "$me: debootstrap failed; log in $partial.log" >&2
    # A full disk makes downloads fail too, which the log alone does not tell.
    free=$(df -Pk "$(dirname "$root")" | awk 'NR == 2 { print int($4 / 1024) }')
    if ((free < 2048)); then
        echo "$me: only $free MB free in $(dirname "$root"); a root needs about 1.5 GB" >&2
    fi
    exit 1
}
rm -rf "$partial/var/cache/apt/archives"/*.deb "$debs"

if [ "$copy_cmake" = yes ]; then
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
        echo "$me: no loader found for cmake" >&2
        exit 1
    fi
    # DT_RPATH, unlike DT_RUNPATH, also serves the libraries' own needs, so
    # that none of them is taken from the root.
    for tool in cmake ctest; do
        patchelf --set-interpreter "/opt/qz-cmake/lib/$loader" --force-rpath \
            --set-rpath /opt/qz-cmake/lib "$opt/bin/$tool"
    done
    ln -sf /opt/qz-cmake/bin/cmake "$partial/usr/local/bin/cmake"
    ln -sf /opt/qz-cmake/bin/ctest "$partial/usr/local/bin/ctest"
else
    cmake_version=$(chroot "$partial" cmake --version | awk 'NR == 1 { split($3, v, "."); print v[1] "." v[2] }')
fi

{
    echo "suite=$suite"
    echo "mirror=$mirror"
    echo "cmake=$cmake_version"
} >"$partial/.qz-ready"
rm -rf "$root"
mv "$partial" "$root"
mv "$partial.log" "$root.log"
echo "$me: $root is ready"
