#!/usr/bin/env bash
# Unpacks Debian's mipsel packages of the plug-in's dependencies into a
# folder that then serves as a vendor SDK's sysroot: the libraries and
# headers of jsoncpp, yaml-cpp, Boost and GoogleTest, and the run-time
# libraries (C library and loader, libstdc++, libgcc) that qemu runs the
# tests on. Nothing is installed: the packages are fetched with
# `apt-get download` and unpacked with `dpkg-deb -x`, so the build machine's
# multiarch tree stays as it is. The compiler is the cross toolchain's
# (g++-mipsel-linux-gnu), which brings its own C library headers and
# libstdc++ for linking.
#
# Needs the mipsel architecture in apt's lists (scripts/install-mipsel-deps.sh
# adds it). Made once: a folder whose stamp lists the same packages is kept.
#
# Usage: scripts/make-mipsel-sysroot.sh [FOLDER]   (default build/mipsel-sysroot)
# Then:  QZ_SDK_SYSROOT=$PWD/build/mipsel-sysroot cmake --preset sdk
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/download-retries.sh

ARCH=mipsel
ROOT=${1:-build/mipsel-sysroot}
PACKAGES=(libc6 libgcc-s1 libstdc++6 libjsoncpp25 libjsoncpp-dev libyaml-cpp0.7 libyaml-cpp-dev
          libboost1.74-dev libgtest-dev libgmock-dev)

log() { printf 'make-mipsel-sysroot: %s\n' "$*"; }
die() { printf 'make-mipsel-sysroot: error: %s\n' "$*" >&2; exit 1; }

specs=("${PACKAGES[@]/%/:$ARCH}")
stamp="$ROOT/.qz-sysroot"
if [[ -f $stamp && $(cat "$stamp") == "${specs[*]}" ]]; then
    log "$ROOT is there"
    exit 0
fi
for p in "${specs[@]}"; do
    [[ -n $(apt-cache madison "$p" 2>/dev/null) ]] \
        || die "apt knows no $p (run scripts/install-mipsel-deps.sh, or apt-get update)"
done

rm -rf "$ROOT"
mkdir -p "$ROOT/.debs"
debs=$(cd "$ROOT/.debs" && pwd)
# As root, apt fetches as its own user unless told that the folder is root's.
apt_opts=(-q "${apt_retries[@]}")
[[ $(id -u) -eq 0 ]] && apt_opts+=(-o APT::Sandbox::User=root)
log "downloading ${specs[*]}"
(cd "$debs" && apt-get download "${apt_opts[@]}" "${specs[@]}" >/dev/null)
for deb in "$debs"/*.deb; do
    dpkg-deb -x "$deb" "$ROOT"
done

# One library folder, as a merged /usr has it: the target's loader looks in
# /lib/<triple> first, and qemu opens a path the root lacks on the build
# machine instead, whose /lib/mipsel-linux-gnu is the multiarch tree. With
# /lib a link to usr/lib every library of the root is found at its first try.
if [[ -d $ROOT/lib && ! -L $ROOT/lib ]]; then
    cp -a "$ROOT/lib/." "$ROOT/usr/lib/"
    rm -rf "$ROOT/lib"
    ln -s usr/lib "$ROOT/lib"
fi

# Links that point to an absolute path would leave the root when the build
# or qemu follows them: point them inside it, relative to where they are.
while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$ROOT$target")" "$link"
done < <(find "$ROOT" -type l -lname '/*' -print0)

# Without a cache of its own, the target's loader would read the build
# machine's /etc/ld.so.cache; an empty one makes it search its folders.
: > "$ROOT/etc/ld.so.cache"
rm -rf "$debs"
printf '%s\n' "${specs[*]}" > "$stamp"
log "ok: $(du -sh "$ROOT" | cut -f1) in $ROOT"
