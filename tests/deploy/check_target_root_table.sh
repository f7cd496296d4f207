#!/usr/bin/env bash
# Runs check-target-root on roots made here, one row each, and holds its exit
# status and first line to the row's. The plug-in is a MIPS32 little-endian
# o32 object (FP ABI xx, legacy NaN, as the target's toolchain makes it) that
# needs two versions from each of libc.so.6 and libstdc++.so.6; the roots'
# libraries are hand-made ELF files of the identity each row names.
#
# Usage: check_target_root_table.sh CHECK_TARGET_ROOT WORK_FOLDER
set -euo pipefail

check=$1
work=$2
here=$(dirname "$0")
# shellcheck source=make_elf.sh
source "$here/make_elf.sh"

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd -P)

MIPS=8
O32_FLAGS=$((0x70001007)) # o32, mips32r2, PIC
FP_XX=5

plugin_of() { # FILE: the plug-in every row checks
    make_elf "$1" 32 lsb $MIPS $O32_FLAGS $FP_XX qz_ac_pdu.so "libc.so.6 libstdc++.so.6" \
        "libc.so.6:GLIBC_2.0 libc.so.6:GLIBC_2.28 libstdc++.so.6:GLIBCXX_3.4 libstdc++.so.6:GLIBCXX_3.4.29" ""
}

# libraries FOLDER [CLASS ORDER FLAGS FP_ABI]: libc.so.6 and libstdc++.so.6
# with every version the plug-in needs, of the given identity (the plug-in's
# by default).
libraries() {
    local folder=$1 class=${2:-32} order=${3:-lsb} flags=${4:-$O32_FLAGS} fp=${5:-$FP_XX}
    mkdir -p "$folder"
    make_elf "$folder/libc.so.6" "$class" "$order" $MIPS "$flags" "$fp" libc.so.6 "" "" \
        "GLIBC_2.0 GLIBC_2.2 GLIBC_2.28 GLIBC_2.34"
    make_elf "$folder/libstdc++.so.6" "$class" "$order" $MIPS "$flags" "$fp" libstdc++.so.6 \
        "libc.so.6" "libc.so.6:GLIBC_2.0" "GLIBCXX_3.4 GLIBCXX_3.4.29 CXXABI_1.3"
}

# Each row: make_ROW ROOT PLUGIN builds the root (and may change the
# plug-in), expect_ROW sets status and first (the expected exit status and
# first line) from $root and $plugin.
found() { echo "check-target-root: $plugin: all 2 libraries and 4 versions found in $root"; }
mipsel="ELF32 little-endian MIPS, o32, FP ABI xx, legacy NaN"
rows=()
row() { rows+=("$1"); }

row "libraries in lib and usr/lib, reached through links"
make_1() {
    libraries "$1/usr/lib"
    mkdir -p "$1/lib"
    mv "$1/usr/lib/libc.so.6" "$1/lib/libc-2.36.so"
    ln -s libc-2.36.so "$1/lib/libc.so.6"
}
expect_1() { status=0 first=$(found); }

row "absolute folder link into the root"
make_2() {
    libraries "$1/usr/lib/mipsel-linux-gnu"
    ln -s /usr/lib/mipsel-linux-gnu "$1/lib"
    mv "$1/usr/lib/mipsel-linux-gnu/libc.so.6" "$1/usr/lib/mipsel-linux-gnu/libc-2.36.so"
    ln -s /lib/libc-2.36.so "$1/usr/lib/mipsel-linux-gnu/libc.so.6"
}
expect_2() { status=0 first=$(found); }

# The build machine has /usr/lib/mipsel-linux-gnu (with mipsel libraries
# where the cross build is installed); the root does not.
row "absolute folder link to a folder the root lacks"
make_3() {
    mkdir -p "$1/usr/lib"
    ln -s /usr/lib/mipsel-linux-gnu "$1/lib"
}
expect_3() { status=1 first="link /lib -> /usr/lib/mipsel-linux-gnu dangles"; }

row "relative folder link that climbs out of the root"
make_4() {
    libraries "$1/usr/lib"
    rm "$1/usr/lib/libc.so.6"
    ln -s ../../../../../../../../../../usr/lib "$1/lib"
}
expect_4() { status=1 first="link /lib -> ../../../../../../../../../../usr/lib leaves the root"; }

row "link loop"
make_5() {
    libraries "$1/usr/lib"
    mkdir -p "$1/lib"
    rm "$1/usr/lib/libc.so.6"
    ln -s libc.so.6.1 "$1/lib/libc.so.6"
    ln -s libc.so.6 "$1/lib/libc.so.6.1"
}
expect_5() { status=1 first="links loop at /lib/libc.so.6 -> libc.so.6.1"; }

row "big-endian root"
make_6() { libraries "$1/lib" 32 msb; }
expect_6() {
    status=1
    first="missing library libc.so.6 ($mipsel): /lib/libc.so.6 is ELF32 big-endian MIPS, o32, FP ABI xx, legacy NaN"
}

row "mips64el root"
make_7() { libraries "$1/lib" 64 lsb $((0x80000007)) 1; }
expect_7() {
    status=1
    first="missing library libc.so.6 ($mipsel): /lib/libc.so.6 is ELF64 little-endian MIPS, n64, FP ABI double, legacy NaN"
}

row "n32 root"
make_8() { libraries "$1/lib" 32 lsb $((0x80000027)) 1; }
expect_8() {
    status=1
    first="missing library libc.so.6 ($mipsel): /lib/libc.so.6 is ELF32 little-endian MIPS, n32, FP ABI double, legacy NaN"
}

row "root of 2008-NaN libraries"
make_9() { libraries "$1/lib" 32 lsb $((O32_FLAGS | 0x400)); }
expect_9() {
    status=1
    first="missing library libc.so.6 ($mipsel): /lib/libc.so.6 is ELF32 little-endian MIPS, o32, FP ABI xx, 2008 NaN"
}

row "root of soft-float libraries"
make_10() { libraries "$1/lib" 32 lsb $O32_FLAGS 3; }
expect_10() {
    status=1
    first="missing library libc.so.6 ($mipsel): /lib/libc.so.6 is ELF32 little-endian MIPS, o32, FP ABI soft, legacy NaN"
}

row "root of libraries without MIPS ABI flags"
make_11() { libraries "$1/lib" 32 lsb $O32_FLAGS -; }
expect_11() {
    status=1
    first="missing library libc.so.6 ($mipsel): /lib/libc.so.6 is ELF32 little-endian MIPS, o32, FP ABI unrecorded, legacy NaN"
}

row "root of double-precision libraries, which an xx object joins"
make_12() { libraries "$1/lib" 32 lsb $O32_FLAGS 1; }
expect_12() { status=0 first=$(found); }

row "libraries only in a folder of ld.so.conf's includes"
make_13() {
    libraries "$1/opt/vendor/lib"
    mkdir -p "$1/lib" "$1/usr/lib" "$1/etc/ld.so.conf.d"
    printf '# the vendor'"'"'s folders\ninclude ld.so.conf.d/*.conf\n' >"$1/etc/ld.so.conf"
    printf '/opt/vendor/lib  # libc and libstdc++\n' >"$1/etc/ld.so.conf.d/vendor.conf"
}
expect_13() { status=0 first=$(found); }

row "libraries only in a folder of ld.so.conf's includes, without ld.so.conf"
make_14() {
    make_13 "$@"
    rm "$1/etc/ld.so.conf"
}
expect_14() { status=1 first="missing library libc.so.6 ($mipsel)"; }

row "root library cut short in its dynamic section"
make_15() {
    libraries "$1/lib"
    # ELF header (52) + 3 program headers (96) + ABI flags (24): the dynamic
    # section starts at byte 172.
    truncate -s 190 "$1/lib/libc.so.6"
}
expect_15() { status=1 first="library /lib/libc.so.6 for libc.so.6 ends before the end of its dynamic section"; }

row "plug-in cut short in its ELF header"
make_16() {
    libraries "$1/lib"
    truncate -s 40 "$2"
}
expect_16() { status=2 first="check-target-root: $plugin ends before the end of its ELF header"; }

row "plug-in cut short in its dynamic section"
make_17() {
    libraries "$1/lib"
    truncate -s 200 "$2"
}
expect_17() { status=2 first="check-target-root: $plugin ends before the end of its dynamic section"; }

row "empty plug-in"
make_18() {
    libraries "$1/lib"
    : >"$2"
}
expect_18() { status=2 first="check-target-root: $plugin is not an ELF file"; }

row "text file for a plug-in"
make_19() {
    libraries "$1/lib"
    printf 'INPUT(qz_ac_pdu.so.1)\n' >"$2"
}
expect_19() { status=2 first="check-target-root: $plugin is not an ELF file"; }

row "executable for a plug-in"
make_20() {
    libraries "$1/lib"
    printf '\x02' | dd of="$2" bs=1 seek=16 conv=notrunc status=none
}
expect_20() { status=2 first="check-target-root: $plugin is not a shared object (ELF type 2)"; }

failures=0
for ((i = 1; i <= ${#rows[@]}; i++)); do
    root=$work/root-$i
    plugin=$work/plugin-$i/qz_ac_pdu.so
    mkdir -p "$root" "$(dirname "$plugin")"
    plugin_of "$plugin"
    "make_$i" "$root" "$plugin"
    "expect_$i"
    got_status=0
    output=$("$check" "$root" "$plugin" 2>&1) || got_status=$?
    got_first=${output%%$'\n'*}
    if [ "$got_status" = "$status" ] && [ "$got_first" = "$first" ]; then
        verdict=ok
    else
        verdict=FAIL
        failures=$((failures + 1))
    fi
    # The table: row, exit status, first line (paths of this run shortened).
    printf '%-4s %-72s %s  %s\n' "$verdict" "${rows[i - 1]}" "$got_status" "${got_first//$work/WORK}"
    if [ "$verdict" = FAIL ]; then
        printf '     expected %s  %s\n     whole output:\n%s\n' "$status" "${first//$work/WORK}" "$output"
    fi
done
if [ "$failures" -gt 0 ]; then
    echo "$failures of ${#rows[@]} rows failed"
    exit 1
fi
