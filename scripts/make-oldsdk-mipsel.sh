#!/usr/bin/env bash
# Makes, once, a MIPS32 little-endian SDK one generation older than the build
# machine, shaped as a vendor's: a compiler prefix and a sysroot.
#
#   SDK/bin/mipsel-linux-gnu-{gcc,g++,as,ld,...}   GCC 10.2 and binutils 2.35
#   SDK/sysroot                                    the target's root:
#       usr/lib/mipsel-linux-gnu   glibc 2.31, libstdc++ and libgcc_s of GCC 10,
#                                  jsoncpp 1.9.5, yaml-cpp 0.6.3, GoogleTest 1.12.1
#       usr/include                their headers and Boost 1.74's
#       lib -> usr/lib             (the loader's first try finds every library)
#
# The compiler and the target's C and C++ libraries are Debian 11's cross
# packages (g++-mipsel-linux-gnu), installed in the Debian 11 root of
# scripts/make-oldsdk-root.sh and copied out of it; the tools get copies of
# the root's libraries they run on (found through their RPATH), so the SDK
# runs on the build machine by itself, from wherever it lies. jsoncpp,
# yaml-cpp and GoogleTest are built from the source archives of the Debian
# archive (yaml-cpp with the patches in scripts/oldsdk-mipsel/) with that
# compiler and the project's own toolchain file; Boost's headers are the
# root's (Debian 11's libboost1.74-dev).
#
# With QZ_OLDSDK_CXX11_ABI=0 the libraries are built as those of a controller
# whose C++ runtime keeps libstdc++'s std::string of before GCC 5
# (-D_GLIBCXX_USE_CXX11_ABI=0, cmake/toolchains/old-string-abi.cmake): the
# compiler and the C and C++ libraries are the same, jsoncpp, yaml-cpp and
# GoogleTest take and return the other std::string.
#
# Before it is kept, the SDK's compiler builds and links a probe that uses
# all the libraries: every header, library and start file it reads must lie
# in the SDK, and the probe must run under qemu on the sysroot alone
# (scripts/sysroot-run).
#
# Made once: a folder whose stamp holds the same key (a hash of this script,
# its patches, the toolchain file and the string ABI) is kept; a copy is kept
# in the cache folder as well and taken from there when the folder is missing.
#
# Usage: scripts/make-oldsdk-mipsel.sh [SDK]   (default build/oldsdk-mipsel-sdk)
# Then:  QZ_SDK_NAME=debian11 QZ_SDK_COMPILER=$SDK/bin/mipsel-linux-gnu- \
#          QZ_SDK_SYSROOT=$SDK/sysroot cmake --preset sdk
# Needs root (the Debian 11 root, sysroot-run), qemu-mipsel-static and
# patchelf (scripts/install-mipsel-deps.sh, scripts/install-deps.sh).
# Environment: JOBS (parallel compile jobs, default nproc); QZ_OLDSDK_ROOT
# (the Debian 11 root, default build/oldsdk-root); QZ_OLDSDK_CACHE (default
# ${XDG_CACHE_HOME:-$HOME/.cache}/qz-ac-pdu, empty for none);
# QZ_OLDSDK_CXX11_ABI (1, the default, or 0: the string ABI of the libraries).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/download-retries.sh
source_dir=$PWD

sdk=$(realpath -m "${1:-build/oldsdk-mipsel-sdk}")
root=$(realpath -m "${QZ_OLDSDK_ROOT:-build/oldsdk-root}")
cache=${QZ_OLDSDK_CACHE-${XDG_CACHE_HOME:-$HOME/.cache}/qz-ac-pdu}
jobs=${JOBS:-$(nproc)}
triple=mipsel-linux-gnu
gcc_version=10
cxx11_abi=${QZ_OLDSDK_CXX11_ABI:-1}
case $cxx11_abi in
    1) toolchain=$source_dir/cmake/toolchains/$triple.cmake ;;
    0) toolchain=$source_dir/cmake/toolchains/old-string-abi.cmake ;;
    *) printf 'make-oldsdk-mipsel: error: QZ_OLDSDK_CXX11_ABI is 0 or 1, not %s\n' "$cxx11_abi" >&2; exit 2 ;;
esac

# Source archives: path in the archive's pool and SHA-256.
sources=(
    "main/y/yaml-cpp/yaml-cpp_0.6.3.orig.tar.gz 77ea1b90b3718aa0c324207cb29418f5bced2354c2e483a9523d98c3460af1ed"
    "main/libj/libjsoncpp/libjsoncpp_1.9.5.orig.tar.gz f409856e5920c18d0c2fb85276e24ee607d2a09b5e7d5f0a371368903c275da2"
    "main/g/googletest/googletest_1.12.1.orig.tar.gz 81964fe578e9bd7c94dfdb09c8e4d6e6759e19967e397dbea48d1c10e45d0df2"
)

log() { printf 'make-oldsdk-mipsel: %s\n' "$*"; }
die() { printf 'make-oldsdk-mipsel: error: %s\n' "$*" >&2; exit 1; }

key=$({ cat "$0" scripts/oldsdk-mipsel/* "$toolchain"; echo "cxx11_abi=$cxx11_abi"; } |
    sha256sum | cut -c1-16)
stamp=.qz-sdk
ready() { [[ -f $1/$stamp ]] && grep -qx "key=$key" "$1/$stamp"; }

if ready "$sdk"; then
    log "$sdk is ready"
    exit 0
fi
partial="$sdk.partial"
rm -rf "$partial" "$sdk"
mkdir -p "$(dirname "$sdk")"
cached=${cache:+$cache/oldsdk-mipsel-$key}
if [[ -n $cached ]] && ready "$cached"; then
    log "copying $cached"
    cp -a "$cached" "$partial"
    mv "$partial" "$sdk"
    log "$sdk is ready"
    exit 0
fi

[[ $(id -u) -eq 0 ]] || die "the Debian 11 root needs root"
bash scripts/make-oldsdk-root.sh "$root"
mirror=$(sed -n 's/^mirror=//p' "$root/.qz-ready")
[[ -n $mirror ]] || die "no mirror in $root/.qz-ready"

in_root() { QZ_OLDSDK_ROOT=$root bash scripts/oldsdk-run.sh "$@"; }

log "installing g++-$triple in $root"
in_root sh -c "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends ${apt_retries[*]} \
    g++-$triple >/dev/null"

work="$sdk.work"
rm -rf "$work"
mkdir -p "$work/src" "$partial"

# --- the compiler -------------------------------------------------------------
# Debian's cross GCC is configured with the prefix /usr and finds its own
# files relative to where it is run from: bin/, lib/gcc-cross/ and the tool
# folder <triple>/ (its C++ headers and the links to the assembler and linker)
# keep their places below the SDK.
log "copying the compiler"
gcc_dir=lib/gcc-cross/$triple/$gcc_version
mkdir -p "$partial/bin" "$partial/lib/gcc-cross/$triple" "$partial/$triple/include"
for tool in "$root/usr/bin/$triple-"*; do
    cp -a "$tool" "$partial/bin/"
done
cp -a "$root/usr/$gcc_dir" "$partial/$gcc_dir"
cp -a "$root/usr/$triple/bin" "$partial/$triple/"
cp -a "$root/usr/$triple/include/c++" "$partial/$triple/include/"
# The unversioned names, as a vendor's toolchain has them.
for tool in gcc g++ cpp gcc-ar gcc-nm gcc-ranlib gcov; do
    if [[ -e $partial/bin/$triple-$tool-$gcc_version ]]; then
        ln -sfn "$triple-$tool-$gcc_version" "$partial/bin/$triple-$tool"
    fi
done

# The build machine's programs and libraries among them (the rest are the
# target's objects) and the libraries they run on, other than the C library's own, from the
# root, found through each program's DT_RPATH (which, unlike DT_RUNPATH, also
# serves the libraries' own needs).
mkdir -p "$partial/host-lib"
elves=()
while IFS= read -r -d '' file; do
    if readelf -hW "$file" 2>/dev/null | grep -q 'Machine: *Advanced Micro Devices X86-64'; then
        elves+=("$file")
    fi
done < <(find "$partial/bin" "$partial/$gcc_dir" -type f -print0)
in_root ldd "${elves[@]/#$partial/\/usr}" 2>/dev/null |
    awk '$2 == "=>" && $3 ~ /^\// { print $3 }' | sort -u | while read -r lib; do
    case $(basename "$lib") in
        libc.so.* | libm.so.* | libdl.so.* | libpthread.so.* | librt.so.* | ld-linux*) ;;
        *) cp -L "$root$lib" "$partial/host-lib/" ;;
    esac
done
for elf in "${elves[@]}" "$partial/host-lib/"*; do
    [[ -n $(readelf -dW "$elf" 2>/dev/null | grep '(NEEDED)') ]] || continue
    rel=$(realpath --relative-to="$(dirname "$elf")" "$partial/host-lib")
    patchelf --force-rpath --set-rpath "\$ORIGIN/$rel" "$elf"
done

# --- the sysroot --------------------------------------------------------------
# The target's C library, libstdc++ and libgcc_s in one multiarch folder, as
# Debian's own mipsel packages lay them out; their linker scripts name their
# libraries by paths inside the sysroot, which the linker then looks up there.
log "making the sysroot"
sysroot="$partial/sysroot"
libdir=usr/lib/$triple
mkdir -p "$sysroot/$libdir" "$sysroot/usr/include" "$sysroot/etc"
ln -s usr/lib "$sysroot/lib"
cp -a "$root/usr/$triple/lib/." "$sysroot/$libdir/"
# Programs name their loader /lib/ld.so.1.
ln -s "$triple/ld.so.1" "$sysroot/usr/lib/ld.so.1"
(cd "$root/usr/$triple/include" && tar cf - --exclude=./c++ .) | tar xf - -C "$sysroot/usr/include"
while IFS= read -r -d '' script; do
    if grep -q "/usr/$triple/lib/" "$script"; then
        sed -i "s|/usr/$triple/lib/|/$libdir/|g" "$script"
    fi
done < <(find "$sysroot/$libdir" -maxdepth 1 -type f -name '*.so' -size -4k -print0)
# The compiler's development links to libstdc++, libatomic and libgomp
# pointed into the tool folder's lib/, which is now the sysroot's: without
# them it would link the static libraries beside them.
for link in "$partial/$gcc_dir"/*.so; do
    [[ -L $link ]] || continue
    target=$(readlink "$link")
    [[ $target == */$triple/lib/* ]] || continue
    ln -sfn "$(realpath -m --relative-to="$partial/$gcc_dir" "$sysroot/$libdir/${target##*/}")" "$link"
done
# Links to what the root has and the SDK does not (libcc1, gdb's plug-in).
find "$partial/$gcc_dir" -xtype l -delete
cp -a "$root/usr/include/boost" "$sysroot/usr/include/"
# Without a cache of its own, the target's loader would read the build
# machine's /etc/ld.so.cache; an empty one makes it search its folders.
: >"$sysroot/etc/ld.so.cache"

# --- the libraries ------------------------------------------------------------
for entry in "${sources[@]}"; do
    read -r path sum <<<"$entry"
    log "fetching $mirror/pool/$path"
    /usr/lib/apt/apt-helper -o APT::Sandbox::User=root "${apt_retries[@]}" download-file \
        "$mirror/pool/$path" "$work/src/${path##*/}" "SHA256:$sum" >/dev/null
    tar xzf "$work/src/${path##*/}" -C "$work/src"
done
# Debian 11's yaml-cpp carries a nesting limit and keeps 0.6.2's binary
# interface where the plug-in's inline calls meet it; the patches give the
# release the same (each says what it changes).
for fix in scripts/oldsdk-mipsel/yaml-cpp-0.6.3-*.patch; do
    patch -s -d "$work/src/yaml-cpp-yaml-cpp-0.6.3" -p1 <"$fix"
done

export QZ_SDK_COMPILER="$partial/bin/$triple-" QZ_SDK_SYSROOT="$sysroot" QZ_SDK_TRIPLE="$triple"
cross_build() {  # cross_build NAME SOURCE-FOLDER CMAKE-OPTION...
    local name=$1 src=$2
    shift 2
    log "building $name"
    cmake -S "$src" -B "$work/build-$name" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr "$@" >"$work/$name.log" 2>&1 &&
        cmake --build "$work/build-$name" -j "$jobs" >>"$work/$name.log" 2>&1 &&
        DESTDIR="$sysroot" cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1 || {
        tail -30 "$work/$name.log" >&2
        die "building $name failed; log in $work/$name.log"
    }
}
cross_build jsoncpp "$work/src/jsoncpp-1.9.5" \
    -DCMAKE_INSTALL_LIBDIR="lib/$triple" -DCMAKE_INSTALL_INCLUDEDIR=include/jsoncpp \
    -DBUILD_SHARED_LIBS=ON -DBUILD_STATIC_LIBS=OFF -DBUILD_OBJECT_LIBS=OFF \
    -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF \
    -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF
cross_build yaml-cpp "$work/src/yaml-cpp-yaml-cpp-0.6.3" \
    -DLIB_SUFFIX="/$triple" -DYAML_BUILD_SHARED_LIBS=ON \
    -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF
cross_build googletest "$work/src/googletest-release-1.12.1" \
    -DCMAKE_INSTALL_LIBDIR="lib/$triple" -DBUILD_GMOCK=OFF

# --- the probe ----------------------------------------------------------------
log "checking the SDK with a probe"
cat >"$work/probe.cpp" <<'EOF'
#include <boost/version.hpp>
#include <json/json.h>
#include <yaml-cpp/yaml.h>

#include <iostream>

int main() {
    Json::Value value;
    value["b"] = YAML::Load("{a: [1, 2]}")["a"][1].as<int>();
    std::cout << Json::FastWriter().write(value) << BOOST_VERSION << '\n';
}
EOF
for program in cc1plus collect2 as ld; do
    found=$("$QZ_SDK_COMPILER"g++ -print-prog-name="$program")
    [[ $(realpath -m "$found") == "$partial"/* ]] ||
        die "the SDK's compiler would run $program from outside the SDK: $found"
done
TMPDIR="$work" "$QZ_SDK_COMPILER"g++ --sysroot="$sysroot" -D_GLIBCXX_USE_CXX11_ABI="$cxx11_abi" -H -Wl,--trace -o "$work/probe" "$work/probe.cpp" \
    -I"$sysroot/usr/include/jsoncpp" -ljsoncpp -lyaml-cpp >"$work/probe.log" 2>&1 || {
    cat "$work/probe.log" >&2
    die "the SDK's compiler cannot build the probe"
}
# Every file the compiler and the linker read, as absolute paths.
outside=$(sed -n 's/^\.\+ //p; /^\//p; /^-l/s/^-l[^ ]* (\(.*\))$/\1/p' "$work/probe.log" |
    sed 's/^(\(.*\))\(.*\)$/\1\2/' | grep '^/' | grep -v "^$work/" |
    while read -r file; do realpath -m "$file"; done | sort -u | grep -v "^$partial/" || true)
if [[ -n $outside ]]; then
    printf '%s\n' "$outside" >&2
    die "the probe was built with files from outside the SDK"
fi
needed=$(readelf -dW "$work/probe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | tr '\n' ' ')
[[ $needed == *"libstdc++.so.6 "* && $needed == *"libyaml-cpp.so.0.6 "* && $needed == *"libjsoncpp.so.25 "* ]] ||
    die "the probe does not load the SDK's shared libraries (it needs: $needed)"
# The probe takes std::string from yaml-cpp: the string ABI it was linked
# with is the libraries'.
if [[ $cxx11_abi == 0 ]] && "$QZ_SDK_COMPILER"nm -D --undefined-only "$work/probe" | grep -q __cxx11; then
    die "the probe built with -D_GLIBCXX_USE_CXX11_ABI=0 still takes std::__cxx11 symbols"
fi
qemu=$(command -v qemu-mipsel-static) ||
    die "no qemu-mipsel-static (scripts/install-mipsel-deps.sh installs it)"
printed=$(cd "$work" && "$source_dir/scripts/sysroot-run" --qemu "$qemu" --bind "$work" \
    "$sysroot" "$work/probe")
[[ $printed == $'{"b":2}\n107400' ]] || die "the probe printed \"$printed\""

rm -rf "$work"
{
    echo "key=$key"
    echo "compiler=gcc $gcc_version ($(chroot "$root" dpkg-query -W -f='${Version}' "g++-$gcc_version-$triple"))"
    echo "libc=$(chroot "$root" dpkg-query -W -f='${Version}' "libc6-${triple%%-*}-cross" 2>/dev/null || true)"
    echo "mirror=$mirror"
    echo "cxx11_abi=$cxx11_abi"
} >"$partial/$stamp"
mv "$partial" "$sdk"
if [[ -n $cached ]] && mkdir -p "$cache" 2>/dev/null; then
    rm -rf "$cached.partial"
    cp -a "$sdk" "$cached.partial" && mv "$cached.partial" "$cached" || rm -rf "$cached.partial"
fi
log "$sdk is ready ($(du -sh "$sdk" | cut -f1))"
