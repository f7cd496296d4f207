#!/usr/bin/env bash
# Runs check-target-root on roots made here, one row each, and holds its exit
# status and first line (a glob where the loader's counts vary with the
# packages) to the row's; a row may name a further line that must follow.
#
# The roots are made of Debian's packages (fetch_debs.sh keeps them under
# build/): Debian 12's mipsel and amd64 C library, libstdc++ and libgcc_s,
# and Debian 11's mipsel cross packages laid out as a target. The plug-ins
# and host programs are the small fixtures in fixtures/, built here for
# mipsel (and amd64) with the build machine's compilers. Libraries of an
# identity the loader passes over, and broken plug-ins, are hand-made ELF
# files (make_elf.sh). The expected verdict of each row is what the root's
# own loader says.
#
# Skipped, with the reason, when something it runs on is missing.
#
# Usage: check_target_root_table.sh CHECK_TARGET_ROOT WORK_FOLDER DEBS
set -euo pipefail
export LC_ALL=C

check=$1
work=$2
debs=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=make_elf.sh
source "$here/make_elf.sh"

skip() {
    # The test's SKIP_REGULAR_EXPRESSION matches this line.
    echo "SKIP: $*"
    exit 0
}
/usr/bin/python3 -c 'import elftools' 2>/dev/null || skip "no python3-pyelftools (scripts/install-deps.sh)"
for tool in mipsel-linux-gnu-g++ qemu-mipsel-static unshare; do
    command -v "$tool" >/dev/null || skip "no $tool (scripts/install-mipsel-deps.sh)"
done
[ -e "$debs/.ready" ] || skip "no Debian packages in $debs: the build fetches them (tests/deploy/fetch_debs.sh)"
if [ "$(id -u)" -ne 0 ] && ! unshare --user --map-root-user --mount true 2>/dev/null; then
    skip "no user namespaces here, and not root: check-target-root cannot isolate a root"
fi
amd64=0
[ "$(uname -m)" != x86_64 ] || ! command -v g++ >/dev/null || amd64=1

rm -rf "$work"
mkdir -p "$work/fixtures"
work=$(cd "$work" && pwd -P)

# --- the fixtures ----------------------------------------------------------
fixtures=$work/fixtures
cross() { mipsel-linux-gnu-g++ -O2 -fPIC "$@"; }
cross -shared -o "$fixtures/plugin.so" "$here/fixtures/plugin.cpp"
cross -shared -o "$fixtures/old_plugin.so" "$here/fixtures/old_plugin.cpp"
cross -rdynamic -o "$fixtures/host" "$here/fixtures/host.cpp"
cross -rdynamic -D_GLIBCXX_USE_CXX11_ABI=0 -o "$fixtures/host-old-abi" "$here/fixtures/host.cpp"
cross -rdynamic -Wl,--disable-new-dtags,-rpath,/opt/ctrl/lib -o "$fixtures/host-rpath" "$here/fixtures/host.cpp"
for fp in xx:-mfpxx double:-mfp32 soft:-msoft-float,-nostdlib; do
    # shellcheck disable=SC2046  # the flags, one word each
    mipsel-linux-gnu-gcc -O2 -fPIC -shared $(tr , ' ' <<<"${fp#*:}") -Wl,-soname,libfixture.so.1 \
        -o "$fixtures/libfixture-${fp%%:*}.so" "$here/fixtures/library.c"
done
mipsel-linux-gnu-gcc -O2 -fPIC -shared -o "$fixtures/fixture_plugin.so" "$here/fixtures/library_plugin.c" \
    -Wl,--no-as-needed -L"$fixtures" -l:libfixture-xx.so
# The same library without PT_MIPS_ABIFLAGS, as objects made before the
# segment existed are: its program header becomes PT_NULL.
cp "$fixtures/libfixture-xx.so" "$fixtures/libfixture-unrecorded.so"
/usr/bin/python3 - "$fixtures/libfixture-unrecorded.so" <<'EOF'
import struct, sys
with open(sys.argv[1], "r+b") as f:
    head = f.read(52)
    phoff, = struct.unpack_from("<I", head, 28)
    phentsize, phnum = struct.unpack_from("<HH", head, 42)
    for i in range(phnum):
        f.seek(phoff + i * phentsize)
        if struct.unpack("<I", f.read(4))[0] == 0x70000003:
            f.seek(phoff + i * phentsize)
            f.write(struct.pack("<I", 0))
EOF
if [ "$amd64" = 1 ]; then
    g++ -O2 -fPIC -shared -o "$fixtures/plugin-amd64.so" "$here/fixtures/plugin.cpp"
fi

# --- the roots -------------------------------------------------------------
unpack() { # ROOT PACKAGE...: the packages' files, at their own paths
    local root=$1 package
    shift
    mkdir -p "$root"
    for package in "$@"; do cp -a "$debs/$package/." "$root/"; done
}
debian12() { # ROOT: Debian 12 mipsel, with an ld.so.conf that includes its folder
    unpack "$1" libc6_mipsel libstdc++6_mipsel libgcc-s1_mipsel
    printf 'include /etc/ld.so.conf.d/*.conf\n' >"$1/etc/ld.so.conf"
}
debian11() { # ROOT: Debian 11's mipsel cross libraries where a target has them
    local root=$1 cross
    mkdir -p "$root/lib/mipsel-linux-gnu" "$root/usr/lib/mipsel-linux-gnu" "$root/etc"
    for cross in libc6 libgcc-s1; do
        cp -a "$debs/bullseye-$cross-mipsel-cross_all/usr/mipsel-linux-gnu/lib/." "$root/lib/mipsel-linux-gnu/"
    done
    cp -a "$debs/bullseye-libstdc++6-mipsel-cross_all/usr/mipsel-linux-gnu/lib/." "$root/usr/lib/mipsel-linux-gnu/"
    ln -s mipsel-linux-gnu/ld.so.1 "$root/lib/ld.so.1"
    printf '/lib/mipsel-linux-gnu\n/usr/lib/mipsel-linux-gnu\n' >"$root/etc/ld.so.conf"
}
old_libstdcxx() { # FOLDER: Debian 11's mipsel libstdc++ in FOLDER
    mkdir -p "$1"
    cp -a "$debs/bullseye-libstdc++6-mipsel-cross_all/usr/mipsel-linux-gnu/lib/"libstdc++.so.6* "$1/"
}
moved_libstdcxx() { # ROOT FOLDER: the root's libstdc++ moved into FOLDER
    mkdir -p "$1$2"
    mv "$1/usr/lib/mipsel-linux-gnu/"libstdc++.so.6* "$1$2/"
}
# in_root ROOT COMMAND...: runs a static program of the root, as root of it
in_root() {
    local root=$1
    shift
    if [ "$(id -u)" -eq 0 ]; then chroot "$root" "$@"; else unshare --user --map-root-user chroot "$root" "$@"; fi
}
cache() { # ROOT: the root's etc/ld.so.cache, made by Debian 12's mipsel ldconfig in the root
    cp "$(command -v qemu-mipsel-static)" "$1/.qemu"
    cp "$debs/libc-bin_mipsel/sbin/ldconfig" "$1/.ldconfig"
    in_root "$1" /.qemu /.ldconfig
    rm "$1/.qemu" "$1/.ldconfig"
}
merged() { # ROOT: lib's content moved into usr/lib
    cp -a "$1/lib/." "$1/usr/lib/"
    rm -rf "${1:?}/lib"
}
mips_loader() { # ROOT: only Debian 12's mipsel loader, as /lib/ld.so.1
    mkdir -p "$1/lib"
    cp -L "$debs/libc6_mipsel/lib/ld.so.1" "$1/lib/ld.so.1"
}

MIPS=8
O32_FLAGS=$((0x70001007)) # o32, mips32r2, PIC
FP_XX=5
# handmade FOLDER CLASS ORDER FLAGS FP_ABI: libc.so.6 and libstdc++.so.6 of
# that identity, with every version the fixtures need.
handmade() {
    local folder=$1 class=$2 order=$3 flags=$4 fp=$5
    mkdir -p "$folder"
    make_elf "$folder/libc.so.6" "$class" "$order" $MIPS "$flags" "$fp" libc.so.6 "" "" \
        "GLIBC_2.0 GLIBC_2.2 GLIBC_2.28 GLIBC_2.34"
    make_elf "$folder/libstdc++.so.6" "$class" "$order" $MIPS "$flags" "$fp" libstdc++.so.6 \
        "libc.so.6" "libc.so.6:GLIBC_2.0" "GLIBCXX_3.4 GLIBCXX_3.4.29 CXXABI_1.3"
}
handmade_plugin() { # FILE: a plug-in of bytes, for the rows that break it
    make_elf "$1" 32 lsb $MIPS $O32_FLAGS $FP_XX qz_ac_pdu.so "libc.so.6 libstdc++.so.6" \
        "libc.so.6:GLIBC_2.0 libc.so.6:GLIBC_2.28 libstdc++.so.6:GLIBCXX_3.4 libstdc++.so.6:GLIBCXX_3.4.29" ""
}

# --- the rows ----------------------------------------------------------------
# Each row: make_N ROOT builds the root and sets plugin (default the
# fixture plug-in) and args (further arguments); expect_N sets status,
# first (a glob) and, where a further line must follow, also (a glob).
mipsel="ELF32 little-endian MIPS, o32, FP ABI xx, legacy NaN"
found() { echo "check-target-root: $plugin: all [1-9]* libraries and [1-9]* versions found in $root"; }
no_cache() { echo "note: $root has no etc/ld.so.cache, so its loader searched its default folders only, *"; }
rows=()
row() { rows+=("$1"); }

row "Debian 12: libraries in lib and usr/lib, reached through links"
make_1() {
    debian12 "$1"
    mv "$1/lib/mipsel-linux-gnu/libc.so.6" "$1/lib/mipsel-linux-gnu/libc-2.36.so"
    ln -s libc-2.36.so "$1/lib/mipsel-linux-gnu/libc.so.6"
    cache "$1"
}
expect_1() { status=0 first=$(found); }

row "usr-merged, lib an absolute link into the root"
make_2() {
    debian12 "$1"
    merged "$1"
    ln -s /usr/lib "$1/lib"
    mv "$1/usr/lib/mipsel-linux-gnu/libc.so.6" "$1/usr/lib/mipsel-linux-gnu/libc-2.36.so"
    ln -s /lib/mipsel-linux-gnu/libc-2.36.so "$1/usr/lib/mipsel-linux-gnu/libc.so.6"
    cache "$1"
}
expect_2() { status=0 first=$(found); }

# The build machine has /usr/mipsel-linux-gnu/lib (the cross compiler's
# libstdc++); the root does not.
row "absolute folder link to a folder the root lacks"
make_3() {
    debian12 "$1"
    rm -r "$1/usr/lib/mipsel-linux-gnu"
    ln -s /usr/mipsel-linux-gnu/lib "$1/usr/lib/mipsel-linux-gnu"
}
expect_3() {
    status=1
    first="missing library libstdc++.so.6 ($mipsel): link /usr/lib/mipsel-linux-gnu -> /usr/mipsel-linux-gnu/lib dangles"
}

row "relative folder link that climbs above the root, libc.so.6 missing"
make_4() {
    debian12 "$1"
    merged "$1"
    rm "$1/usr/lib/mipsel-linux-gnu/libc.so.6"
    ln -s ../../../../../../../../../../usr/lib "$1/lib"
}
expect_4() { status=1 first="missing library libc.so.6 ($mipsel)"; }

row "relative folder link that climbs above the root: the loader stays in it"
make_5() {
    debian12 "$1"
    merged "$1"
    ln -s ../../../../../../../../../../usr/lib "$1/lib"
    cache "$1"
}
expect_5() { status=0 first=$(found); }

row "link loop"
make_6() {
    debian12 "$1"
    cache "$1" # first: ldconfig would remove the loop
    rm "$1/lib/mipsel-linux-gnu/libc.so.6"
    ln -s libc.so.6.1 "$1/lib/mipsel-linux-gnu/libc.so.6"
    ln -s libc.so.6 "$1/lib/mipsel-linux-gnu/libc.so.6.1"
}
expect_6() {
    status=1
    first="missing library libc.so.6 ($mipsel): links loop at /lib/mipsel-linux-gnu/libc.so.6 -> libc.so.6.1"
}

# The roots of the next five have the plug-in's loader and libraries of
# another identity, which it passes over.
row "big-endian libraries"
make_7() { mips_loader "$1" && handmade "$1/lib" 32 msb $O32_FLAGS $FP_XX; }
expect_7() {
    status=1
    first="missing library libstdc++.so.6 ($mipsel): /lib/libstdc++.so.6 is ELF32 big-endian MIPS, o32, FP ABI xx, legacy NaN"
}

row "mips64el libraries"
make_8() { mips_loader "$1" && handmade "$1/lib" 64 lsb $((0x80000007)) 1; }
expect_8() {
    status=1
    first="missing library libstdc++.so.6 ($mipsel): /lib/libstdc++.so.6 is ELF64 little-endian MIPS, n64, FP ABI double, legacy NaN"
}

row "n32 libraries"
make_9() { mips_loader "$1" && handmade "$1/lib" 32 lsb $((0x80000027)) 1; }
expect_9() {
    status=1
    first="missing library libstdc++.so.6 ($mipsel): /lib/libstdc++.so.6 is ELF32 little-endian MIPS, n32, FP ABI double, legacy NaN"
}

row "2008-NaN libraries"
make_10() { mips_loader "$1" && handmade "$1/lib" 32 lsb $((O32_FLAGS | 0x400)) $FP_XX; }
expect_10() {
    status=1
    first="missing library libstdc++.so.6 ($mipsel): /lib/libstdc++.so.6 is ELF32 little-endian MIPS, o32, FP ABI xx, 2008 NaN"
}

row "soft-float libraries"
make_11() { mips_loader "$1" && handmade "$1/lib" 32 lsb $O32_FLAGS 3; }
expect_11() {
    status=1
    first="missing library libstdc++.so.6 ($mipsel): /lib/libstdc++.so.6 is ELF32 little-endian MIPS, o32, FP ABI soft, legacy NaN"
}

row "a library without MIPS ABI flags"
make_12() {
    debian12 "$1"
    cp "$fixtures/libfixture-unrecorded.so" "$1/usr/lib/mipsel-linux-gnu/libfixture.so.1"
    cache "$1"
    plugin=$fixtures/fixture_plugin.so
}
expect_12() { status=0 first=$(found); }

row "a double-precision library, which an xx object joins"
make_13() {
    debian12 "$1"
    cp "$fixtures/libfixture-double.so" "$1/usr/lib/mipsel-linux-gnu/libfixture.so.1"
    cache "$1"
    plugin=$fixtures/fixture_plugin.so
}
expect_13() { status=0 first=$(found); }

row "big-endian root, its loader too"
make_14() {
    handmade "$1/lib" 32 msb $O32_FLAGS $FP_XX
    make_elf "$1/lib/ld.so.1" 32 msb $MIPS $O32_FLAGS $FP_XX ld.so.1 "" "" "GLIBC_2.0"
}
expect_14() {
    status=1
    first="missing loader /lib/ld.so.1 ($mipsel): /lib/ld.so.1 is ELF32 big-endian MIPS, o32, FP ABI xx, legacy NaN"
}

row "a root without its loader"
make_15() {
    debian12 "$1"
    rm "$1/lib/ld.so.1" "$1/lib/mipsel-linux-gnu/ld.so.1"
}
expect_15() { status=1 first="no loader /lib/ld.so.1 ($mipsel) in $root: copy the controller's /lib/ld.so.1 *"; }

row "libstdc++ only in a folder of ld.so.conf's includes, with the root's cache"
make_16() { make_17 "$1" && cache "$1"; }
expect_16() { status=0 first=$(found); }

row "libstdc++ only in a folder of ld.so.conf's includes, no cache"
make_17() {
    debian12 "$1"
    moved_libstdcxx "$1" /opt/vendor/lib
    printf '/opt/vendor/lib  # libstdc++\n' >"$1/etc/ld.so.conf.d/vendor.conf"
}
expect_17() { status=1 first="missing library libstdc++.so.6 ($mipsel)" also=$(no_cache); }

row "libstdc++ only in a folder of ld.so.conf.d, no ld.so.conf when the cache was made"
make_18() {
    make_17 "$1"
    rm "$1/etc/ld.so.conf"
    cache "$1"
}
expect_18() { status=1 first="missing library libstdc++.so.6 ($mipsel)"; }

row "root library cut short"
make_19() {
    debian12 "$1"
    cache "$1"
    truncate -s 200 "$1/lib/mipsel-linux-gnu/libc.so.6"
}
expect_19() { status=1 first="library /lib/mipsel-linux-gnu/libc.so.6 for libc.so.6 ends before the end of its program headers"; }

row "plug-in cut short in its ELF header"
make_20() { debian12 "$1" && handmade_plugin "$plugin" && truncate -s 40 "$plugin"; }
expect_20() { status=2 first="check-target-root: $plugin ends before the end of its ELF header"; }

row "plug-in cut short in its dynamic section"
make_21() { debian12 "$1" && handmade_plugin "$plugin" && truncate -s 200 "$plugin"; }
expect_21() { status=2 first="check-target-root: $plugin ends before the end of its dynamic section"; }

row "empty plug-in"
make_22() { debian12 "$1" && : >"$plugin"; }
expect_22() { status=2 first="check-target-root: $plugin is not an ELF file"; }

row "text file for a plug-in"
make_23() { debian12 "$1" && printf 'INPUT(qz_ac_pdu.so.1)\n' >"$plugin"; }
expect_23() { status=2 first="check-target-root: $plugin is not an ELF file"; }

row "executable for a plug-in"
make_24() {
    debian12 "$1"
    handmade_plugin "$plugin"
    printf '\x02' | dd of="$plugin" bs=1 seek=16 conv=notrunc status=none
}
expect_24() { status=2 first="check-target-root: $plugin is not a shared object (ELF type 2)"; }

# --- the roots of the loader's table -------------------------------------
row "Debian 11 libc with Debian 12 libstdc++ and libgcc_s, previous-generation plug-in"
make_25() {
    debian11 "$1"
    rm "$1/usr/lib/mipsel-linux-gnu/"libstdc++.so.6* "$1/lib/mipsel-linux-gnu/libgcc_s.so.1"
    cp -a "$debs/libstdc++6_mipsel/usr/lib/mipsel-linux-gnu/"libstdc++.so.6* "$1/usr/lib/mipsel-linux-gnu/"
    cp -a "$debs/libgcc-s1_mipsel/lib/mipsel-linux-gnu/libgcc_s.so.1" "$1/lib/mipsel-linux-gnu/"
    cache "$1"
    plugin=$fixtures/old_plugin.so
}
expect_25() {
    status=1
    first="missing version GLIBC_2.35 of libm.so.6 (/lib/mipsel-linux-gnu/libm-2.31.so does not define it), needed by /usr/lib/mipsel-linux-gnu/libstdc++.so.6"
}

row "Debian 12 without libm.so.6"
make_26() {
    debian12 "$1"
    rm "$1/lib/mipsel-linux-gnu/libm.so.6"
    cache "$1"
}
expect_26() { status=1 first="missing library libm.so.6 ($mipsel), needed by /usr/lib/mipsel-linux-gnu/libstdc++.so.6"; }

row "an older libstdc++ in usr/lib/mipsel-linux-gnu/tls/, no cache"
make_27() {
    debian12 "$1"
    old_libstdcxx "$1/usr/lib/mipsel-linux-gnu/tls"
}
expect_27() {
    status=1
    first="missing version GLIBCXX_3.4.29 of libstdc++.so.6 (/usr/lib/mipsel-linux-gnu/tls/libstdc++.so.6.0.28 does not define it)"
    also=$(no_cache)
}

row "amd64: an older libstdc++ in lib/x86_64-linux-gnu/glibc-hwcaps/x86-64-v2/"
make_28() {
    unpack "$1" libc6_amd64 libstdc++6_amd64 libgcc-s1_amd64
    local hwcaps=$1/lib/x86_64-linux-gnu/glibc-hwcaps/x86-64-v2
    mkdir -p "$hwcaps"
    cp -a "$debs/bullseye-libstdc++6_amd64/usr/lib/x86_64-linux-gnu/"libstdc++.so.6* "$hwcaps/"
    plugin=$fixtures/plugin-amd64.so
}
expect_28() {
    status=1
    first="missing version GLIBCXX_3.4.29 of libstdc++.so.6 (/lib/x86_64-linux-gnu/glibc-hwcaps/x86-64-v2/libstdc++.so.6.0.28 does not define it)"
}

row "the new libstdc++ only in a folder of ld.so.conf.d/00-vendor.conf, the old one in usr/lib, no cache"
make_29() {
    debian12 "$1"
    moved_libstdcxx "$1" /opt/vendor/lib
    old_libstdcxx "$1/usr/lib/mipsel-linux-gnu"
    printf '/opt/vendor/lib\n' >"$1/etc/ld.so.conf.d/00-vendor.conf"
}
expect_29() {
    status=1
    first="missing version GLIBCXX_3.4.29 of libstdc++.so.6 (/usr/lib/mipsel-linux-gnu/libstdc++.so.6.0.28 does not define it)"
    also=$(no_cache)
}

row "the same with the root's cache"
make_30() { make_29 "$1" && cache "$1"; }
expect_30() { status=0 first=$(found); }

row "libstdc++ only in usr/lib/mipsel-linux-musl/"
make_31() {
    debian12 "$1"
    moved_libstdcxx "$1" /usr/lib/mipsel-linux-musl
    cache "$1"
}
expect_31() { status=1 first="missing library libstdc++.so.6 ($mipsel)"; }

row "the host program's RPATH names a folder with an older libstdc++"
make_32() {
    debian12 "$1"
    old_libstdcxx "$1/opt/ctrl/lib"
    mkdir -p "$1/opt/ctrl/bin"
    cp "$fixtures/host-rpath" "$1/opt/ctrl/bin/ctrl"
    cache "$1"
    args=(--host "$1/opt/ctrl/bin/ctrl")
}
expect_32() {
    status=1
    first="missing version GLIBCXX_3.4.29 of libstdc++.so.6 (/opt/ctrl/lib/libstdc++.so.6.0.28 does not define it)"
}

row "an old libstdc++ in an ld.so.conf folder, the new one in usr/lib, no cache"
make_33() {
    debian12 "$1"
    old_libstdcxx "$1/opt/vendor/lib"
    printf '/opt/vendor/lib\n' >"$1/etc/ld.so.conf.d/00-vendor.conf"
}
expect_33() { status=0 first=$(found) also=$(no_cache); }

row "a host of the old std::string"
make_34() {
    debian12 "$1"
    cache "$1"
    args=(--host "$fixtures/host-old-abi")
}
expect_34() {
    status=1
    first="undefined symbol VQTVDevice::CheckThresholdBool(int, std::__cxx11::basic_string<*> const&) (_ZN10VQTVDevice18CheckThresholdBoolEiRKNSt7__cxx11*)"
    also="string ABI: $fixtures/host-old-abi defines 1 of the 1 undefined symbols with the other std::string of libstdc++ (VQTVDevice::CheckThresholdBool(int, std::string const&)); build the plug-in with -D_GLIBCXX_USE_CXX11_ABI=0, *"
}

row "a host of the same std::string"
make_35() {
    debian12 "$1"
    cache "$1"
    args=(--host "$fixtures/host")
}
expect_35() { status=0 first="$(found), and its [1-9]* symbols bound as $fixtures/host loads it"; }

row "an older libstdc++ in usr/lib/mipsel-linux-gnu/tls/, with the root's cache"
make_36() { make_27 "$1" && cache "$1"; }
expect_36() { status=0 first=$(found); }

row "a soft-float library, which an xx object cannot join"
make_37() {
    debian12 "$1"
    cp "$fixtures/libfixture-soft.so" "$1/usr/lib/mipsel-linux-gnu/libfixture.so.1"
    cache "$1"
    plugin=$fixtures/fixture_plugin.so
}
expect_37() {
    status=1
    first="missing library libfixture.so.1 ($mipsel): /usr/lib/mipsel-linux-gnu/libfixture.so.1 is ELF32 little-endian MIPS, o32, FP ABI soft, legacy NaN"
}

has_line() { # GLOB TEXT: whether a line of TEXT matches GLOB
    local line
    while IFS= read -r line; do
        # shellcheck disable=SC2053  # a glob
        [[ $line != $1 ]] || return 0
    done <<<"$2"
    return 1
}

failures=0
for ((i = 1; i <= ${#rows[@]}; i++)); do
    root=$work/root-$i
    plugin=$work/plugin-$i/qz_ac_pdu.so
    mkdir -p "$root" "$(dirname "$plugin")"
    cp "$fixtures/plugin.so" "$plugin"
    args=()
    if [ "$i" = 28 ] && [ "$amd64" = 0 ]; then
        printf '%-4s %-72s\n' skip "${rows[i - 1]} (not an amd64 machine with g++)"
        continue
    fi
    "make_$i" "$root"
    also=
    "expect_$i"
    got_status=0
    output=$("$check" "$root" "$plugin" "${args[@]}" 2>&1) || got_status=$?
    got_first=${output%%$'\n'*}
    rest=${output#*$'\n'}
    [ "$rest" != "$output" ] || rest=
    verdict=ok
    # shellcheck disable=SC2053  # the expected lines are globs
    if [ "$got_status" != "$status" ] || [[ $got_first != $first ]]; then
        verdict=FAIL
    elif [ -n "$also" ] && ! has_line "$also" "$rest"; then
        verdict=FAIL
    fi
    [ "$verdict" = ok ] || failures=$((failures + 1))
    # The table: row, exit status, first line (paths of this run shortened).
    printf '%-4s %-72s %s  %s\n' "$verdict" "${rows[i - 1]}" "$got_status" "${got_first//$work/WORK}"
    if [ "$verdict" = FAIL ]; then
        printf '     expected %s  %s\n' "$status" "${first//$work/WORK}"
        [ -z "$also" ] || printf '     and a line %s\n' "${also//$work/WORK}"
        printf '     whole output:\n%s\n' "${output//$work/WORK}"
    fi
done
if [ "$failures" -gt 0 ]; then
    echo "$failures of ${#rows[@]} rows failed"
    exit 1
fi
