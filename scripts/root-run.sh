#!/usr/bin/env bash
# Runs a command inside the root of one controller generation
# (scripts/make-root.sh), in this checkout, which is mounted at the same path
# inside the root; /proc and /dev are mounted for the command's length and
# unmounted afterwards, also when the command fails or is interrupted. The
# root has no git: the checkout's version is written to
# build/qz-version.cmake first and named to the command by QZ_VERSION_FILE
# (cmake/QzVersion.cmake).
#
# Usage: scripts/root-run.sh GENERATION COMMAND [ARG...]   (e.g. oldsdk, nextsdk)
# Environment: QZ_<GENERATION>_ROOT (e.g. QZ_OLDSDK_ROOT), the root (default
# the generation's folder in scripts/roots/).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)

generation=${1:?usage: scripts/root-run.sh GENERATION COMMAND [ARG...]}
shift
me="root-run $generation"
definition=$source_dir/scripts/roots/$generation
if [ ! -f "$definition" ]; then
    echo "$me: no generation $generation in scripts/roots/" >&2
    exit 1
fi
source "$definition"
root_variable=QZ_${generation^^}_ROOT
root=$(realpath -m "${!root_variable:-$source_dir/$default_root}")

if [ ! -e "$root/.qz-ready" ]; then
    echo "$me: no root at $root; run scripts/make-root.sh $generation" >&2
    exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "$me: chroot needs root" >&2
    exit 1
fi

mounted=()
cleanup() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[$i]}" 2>/dev/null || umount -l "${mounted[$i]}" || true
    done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mount_at() {  # mount_at TARGET MOUNT-ARGUMENT...
    local target=$1
    shift
    mkdir -p "$target"
    mount "$@" "$target"
    mounted+=("$target")
}

# The root bound onto itself is a mount point, as / is: unshare(1) can then
# make a mount namespace inside it.
mount_at "$root" --bind "$root"
mount_at "$root/proc" -t proc proc
mount_at "$root/dev" --bind /dev
mount_at "$root$source_dir" --bind "$source_dir"

# Outside a git checkout (a source tarball) the build reads the tarball's
# own version file instead.
version_env=()
version_file=$source_dir/build/qz-version.cmake
mkdir -p "$source_dir/build"
if cmake -DPROJECT_SOURCE_DIR="$source_dir" -DWRITE="$version_file" \
        -P "$source_dir/cmake/QzVersion.cmake" 2>/dev/null; then
    version_env=(QZ_VERSION_FILE="$version_file")
fi

cd "$source_dir"
status=0
chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin "${version_env[@]}" \
    /bin/sh -c 'cd "$1" && shift && exec "$@"' sh "$source_dir" "$@" || status=$?
exit "$status"
