#!/usr/bin/env bash
# Makes a small MIPS Linux system to boot under qemu-system-mipsel -M malta:
# Debian's Malta kernel and an initramfs with busybox, the runtime libraries
# of an SDK's sysroot, the installed tree of a build made with that SDK
# (qz-host, the plug-in, the examples), the target-rounds measurement, a
# plug-in built for another system (which the loader must refuse) and
# tests/target's init and checks.
#
# The kernel and busybox come from the mipsel packages of Debian's archive
# (apt-get download, unpacked with dpkg-deb: nothing is installed). They are
# kept under OUT/inputs and, when the cache folder is writable, in
# ${XDG_CACHE_HOME:-~/.cache}/qz-ac-pdu/, under a key of this script's
# content and the packages' versions.
#
# The root is also left as a folder (OUT/root), so that the same programs
# run under user-mode emulation on it (scripts/sysroot-run OUT/root ...).
#
# Usage: scripts/make-target-initramfs.sh BUILD SYSROOT FOREIGN_SO [OUT]
#   BUILD       a built cross build folder (cmake --install is run on it)
#   SYSROOT     the SDK's sysroot, where the runtime libraries are taken from
#   FOREIGN_SO  the plug-in to be refused, put at /opt/foreign/qz_ac_pdu.so
#   OUT         default build/target-system
# Environment: QZ_SDK_TRIPLE (default mipsel-linux-gnu), READELF (default
# <triple>-readelf).
# Writes OUT/vmlinuz and OUT/initramfs.cpio.gz.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/download-retries.sh
source_dir=$(pwd)

log() { printf 'make-target-initramfs: %s\n' "$*"; }
die() { printf 'make-target-initramfs: error: %s\n' "$*" >&2; exit 1; }

[ $# -ge 3 ] && [ $# -le 4 ] || die "usage: make-target-initramfs.sh BUILD SYSROOT FOREIGN_SO [OUT]"
build=$(realpath "$1")
sysroot=$(realpath "$2")
foreign=$(realpath "$3")
out=$(realpath -m "${4:-build/target-system}")
triple=${QZ_SDK_TRIPLE:-mipsel-linux-gnu}
readelf=${READELF:-$triple-readelf}
[ -f "$build/CMakeCache.txt" ] || die "$build is not a CMake build folder"
[ -d "$sysroot" ] || die "no sysroot $sysroot"
[ -f "$foreign" ] || die "no file $foreign"
command -v "$readelf" >/dev/null || die "no $readelf"

# --- the kernel and busybox --------------------------------------------------
# The Malta kernel package of the day is the one the meta-package names.
kernel_package=$(apt-cache depends linux-image-4kc-malta:mipsel 2>/dev/null |
    sed -n 's/^ *Depends: \(linux-image-[0-9].*-4kc-malta\).*/\1/p' | head -n 1)
[ -n "$kernel_package" ] || die "apt knows no linux-image-4kc-malta:mipsel (run make deps-target)"
packages=("$kernel_package:mipsel" busybox-static:mipsel)
versions=""
for p in "${packages[@]}"; do
    v=$(apt-cache policy "$p" | awk '$1 == "Candidate:" { print $2 }')
    [ -n "$v" ] && [ "$v" != "(none)" ] || die "apt has no candidate for $p"
    versions+="$p=$v "
done
key=$( (cat "$0"; echo "$versions") | sha256sum | cut -c1-16)
inputs=$out/inputs
cache=${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/qz-ac-pdu/target-inputs-$key

if [ ! -f "$inputs/.key" ] || [ "$(cat "$inputs/.key")" != "$key" ]; then
    rm -rf "$inputs"
    mkdir -p "$inputs"
    if [ -f "$cache/.key" ]; then
        log "inputs from $cache"
        cp -a "$cache/." "$inputs/"
    else
        log "downloading $versions"
        apt_opts=(-q "${apt_retries[@]}")
        [ "$(id -u)" -eq 0 ] && apt_opts+=(-o APT::Sandbox::User=root)
        (cd "$inputs" && apt-get download "${apt_opts[@]}" "${packages[@]}" >/dev/null)
        mkdir -p "$inputs/unpacked"
        for deb in "$inputs"/*.deb; do
            dpkg-deb --fsys-tarfile "$deb" |
                tar -x -C "$inputs/unpacked" --wildcards './boot/vmlinuz-*' './bin/busybox' 2>/dev/null || true
        done
        rm -f "$inputs"/*.deb
        compgen -G "$inputs/unpacked/boot/vmlinuz-*" >/dev/null || die "no kernel in $kernel_package"
        [ -x "$inputs/unpacked/bin/busybox" ] || die "no busybox in busybox-static"
        echo "$versions" >"$inputs/versions"
        echo "$key" >"$inputs/.key"
        if mkdir -p "$cache" 2>/dev/null && cp -a "$inputs/." "$cache/" 2>/dev/null; then
            log "inputs kept in $cache"
        else
            rm -rf "$cache"
        fi
    fi
fi
cp "$inputs"/unpacked/boot/vmlinuz-* "$out/vmlinuz"

# --- the root ------------------------------------------------------------------
root=$out/root
rm -rf "$root"
mkdir -p "$root"/{bin,dev,proc,sys,tmp,etc,opt/foreign,opt/qz-bench,"lib/$triple"}
cp "$inputs/unpacked/bin/busybox" "$root/bin/busybox"
for applet in sh cat cut date echo false grep head kill ls mkdir mount od poweroff printf rm \
              sed seq sha256sum sleep sync tail tr uname; do
    ln -s busybox "$root/bin/$applet"
done
DESTDIR=$root cmake --install "$build" --prefix /usr/local >/dev/null
rm -rf "$root/usr/local/share/doc"
cp "$foreign" "$root/opt/foreign/qz_ac_pdu.so"
bench=$build/bench/qz_bench_target_rounds
[ -x "$bench" ] || die "no $bench (configure BUILD with -DQZ_BUILD_BENCH=ON)"
cp "$bench" "$build/bench/libqz_bench_host.so" "$root/opt/qz-bench/"
cp tests/target/init "$root/init"
cp tests/target/checks.sh "$root/bin/qz-checks"
chmod 755 "$root/init" "$root/bin/qz-checks"
# Without a cache of its own, a loader under user-mode emulation would read
# the build machine's /etc/ld.so.cache; an empty one makes it search.
: >"$root/etc/ld.so.cache"

# The runtime libraries every ELF file of the root needs, found in the
# sysroot's library folders and put where the loader looks first.
folders=()
for f in lib usr/lib; do
    for d in "$sysroot/$f/$triple" "$sysroot/$f"; do [ -d "$d" ] && folders+=("$d"); done
done
declare -A copied
copy_needs() {  # copy_needs ELF
    local name found folder
    for name in $("$readelf" -dW "$1" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
        [ -z "${copied[$name]+set}" ] || continue
        # The project's own libraries are in the installed tree already.
        if [ -e "$root/usr/local/lib/$name" ] || [ -e "$root/opt/qz-bench/$name" ]; then
            copied[$name]=own
            continue
        fi
        found=
        for folder in "${folders[@]}"; do
            if [ -e "$folder/$name" ]; then found=$folder/$name; break; fi
        done
        [ -n "$found" ] || die "$name, needed by ${1#"$root"}, is not in $sysroot"
        cp -L "$found" "$root/lib/$triple/$name"
        copied[$name]=$found
        copy_needs "$root/lib/$triple/$name"
    done
}
while IFS= read -r -d '' file; do
    copy_needs "$file"
done < <(find "$root/usr/local" "$root/opt/qz-bench" -type f -print0)
interpreter=$("$readelf" -lW "$root/usr/local/bin/qz-host" |
    sed -n 's/.*Requesting program interpreter: \(.*\)\]$/\1/p')
loader=
for folder in "${folders[@]}"; do
    if [ -e "$folder/$(basename "$interpreter")" ]; then loader=$folder/$(basename "$interpreter"); break; fi
done
[ -n "$loader" ] || die "no loader $interpreter in $sysroot"
mkdir -p "$root$(dirname "$interpreter")"
cp -L "$loader" "$root$interpreter"

(cd "$root" && find . -mindepth 1 | LC_ALL=C sort | cpio -o -H newc --quiet -R 0:0) |
    gzip -6 >"$out/initramfs.cpio.gz.partial"
mv "$out/initramfs.cpio.gz.partial" "$out/initramfs.cpio.gz"
log "ok: $(du -h "$out/initramfs.cpio.gz" | cut -f1) initramfs, kernel $(basename "$inputs"/unpacked/boot/vmlinuz-*)"
