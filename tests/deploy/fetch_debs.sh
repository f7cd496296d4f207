#!/usr/bin/env bash
# Fetches, once, the Debian packages that check_target_root_table makes its
# roots of, and unpacks each into CACHE/<package>_<architecture>/: Debian
# 12's C library, libstdc++ and libgcc_s for mipsel and amd64, and its
# mipsel ldconfig (apt-get download, from the
# archive apt knows, which needs the mipsel architecture added), and Debian
# 11's (bullseye) mipsel cross packages and amd64 libstdc++ from the
# archive's pool, checked against their SHA-256. CACHE/.ready is written
# when every package is there; without it the table is skipped. Debian 11's
# are unpacked into CACHE/bullseye-<package>_<architecture>/.
#
# Run at build time; it never fails the build: without the archive (no
# network, no mipsel architecture) it says why and leaves no CACHE/.ready.
#
# Usage: fetch_debs.sh CACHE
set -uo pipefail
export LC_ALL=C
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/download-retries.sh"

cache=$1
[ -e "$cache/.ready" ] && exit 0

say() { echo "fetch_debs: $*"; }
debian12=(libc6:mipsel libc-bin:mipsel libstdc++6:mipsel libgcc-s1:mipsel libc6:amd64 libstdc++6:amd64 libgcc-s1:amd64)
# Pool path and SHA-256 of each bullseye package.
debian11=(
    "main/c/cross-toolchain-base-mipsen/libc6-mipsel-cross_2.31-11cross1_all.deb 01be96753271c8a6cbe040e74e359260f3948463ded84e156a2e774a34c5359c"
    "main/g/gcc-10-cross-mipsen/libstdc++6-mipsel-cross_10.2.1-6cross1_all.deb 6e5f32299c522f2151cf783c7cc4c2cac7079ae60584de119cc1251e4da5be6e"
    "main/g/gcc-10-cross-mipsen/libgcc-s1-mipsel-cross_10.2.1-6cross1_all.deb 7e0a8c3e4c5e02d59cd9a6f4c338dbc6df89ed79b234b7dea0a79fc5b45964e5"
    "main/g/gcc-10/libstdc++6_10.2.1-6_amd64.deb 5c155c58935870bf3b4bfe769116841c0d286a74f59eccfd5645693ac23f06b1"
)

mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk '$1 == "URIs:" && $2 ~ /\/debian\/?$/ { print $2; exit }')
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $3 !~ /security/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
if [ -z "$mirror" ] || ! command -v apt-get >/dev/null || ! command -v dpkg-deb >/dev/null; then
    say "no Debian archive in the apt sources (or no apt-get, dpkg-deb): the table's roots are not fetched"
    exit 0
fi

partial=$cache.partial
rm -rf "$partial"
mkdir -p "$partial/debs" "$partial/bullseye-debs"
if ! (cd "$partial/debs" && apt-get download -q "${apt_retries[@]}" "${debian12[@]}" >../apt.log 2>&1); then
    say "apt-get download ${debian12[*]} failed (see $partial/apt.log): the table's roots are not fetched"
    exit 0
fi
for entry in "${debian11[@]}"; do
    read -r path sum <<<"$entry"
    if ! /usr/lib/apt/apt-helper -o APT::Sandbox::User=root "${apt_retries[@]}" download-file \
        "${mirror%/}/pool/$path" "$partial/bullseye-debs/${path##*/}" "SHA256:$sum" >>"$partial/apt.log" 2>&1; then
        say "cannot fetch ${mirror%/}/pool/$path (see $partial/apt.log): the table's roots are not fetched"
        exit 0
    fi
done
for deb in "$partial"/debs/*.deb "$partial"/bullseye-debs/*.deb; do
    name=$(basename "$deb" .deb)
    name=${name%%_*}_$(dpkg-deb -f "$deb" Architecture)
    [[ $deb != */bullseye-debs/* ]] || name=bullseye-$name
    dpkg-deb -x "$deb" "$partial/$name" || exit 0
    # Only the loader, the libraries and ldconfig make the roots.
    rm -rf "${partial:?}/$name/usr/share" "$partial/$name"/usr/lib/*/gconv "$partial/$name"/usr/libexec
done
rm -rf "$partial/debs" "$partial/bullseye-debs" "$partial/apt.log" "$cache"
ls "$partial" >"$partial/.ready"
mv "$partial" "$cache"
say "unpacked $(wc -l <"$cache/.ready") packages in $cache"
