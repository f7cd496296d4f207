#!/usr/bin/env bash
# Runs a command inside the Debian 11 root (scripts/make-oldsdk-root.sh), in
# this checkout, which is mounted at the same path inside the root; /proc and
# /dev are mounted for the command's length and unmounted afterwards, also
# when the command fails or is interrupted.
#
# Usage: scripts/oldsdk-run.sh COMMAND [ARG...]
# Environment: QZ_OLDSDK_ROOT, the root (default build/oldsdk-root).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
root=$(realpath -m "${QZ_OLDSDK_ROOT:-$source_dir/build/oldsdk-root}")

if [ ! -e "$root/.qz-ready" ]; then
    echo "oldsdk-run: no root at $root; run scripts/make-oldsdk-root.sh" >&2
    exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "oldsdk-run: chroot needs root" >&2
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

mount_at "$root/proc" -t proc proc
mount_at "$root/dev" --bind /dev
mount_at "$root$source_dir" --bind "$source_dir"

cd "$source_dir"
status=0
chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin \
    /bin/sh -c 'cd "$1" && shift && exec "$@"' sh "$source_dir" "$@" || status=$?
exit "$status"
