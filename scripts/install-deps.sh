#!/usr/bin/env bash
# Installs what the native build, the tests and the benchmarks need, from
# Debian's archive, and any further packages named as arguments (the fuzz
# targets add clang and its run-time libraries): clang 14 for its suite,
# debootstrap and patchelf for the Debian 11 root, binutils' readelf for the
# runtime needs, abigail-tools for the layout baseline, lintian for the
# packages, and expat and libpng to read back qz-host's timeline pictures in
# their tests. Chromium, which draws those pictures in a test, is installed
# where the archive has it; where it cannot be installed that test is skipped
# with a message. Installs only what is missing; safe to run again. While
# another apt-get or dpkg runs, it says so and waits its turn
# (scripts/package-lock.sh).
#
# Usage: scripts/install-deps.sh [PACKAGE...]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/package-lock.sh"
source "$(dirname "${BASH_SOURCE[0]}")/download-retries.sh"

packages=(
    cmake ninja-build g++ make pkg-config file
    libjsoncpp-dev libyaml-cpp-dev libboost-dev
    googletest libgtest-dev libgmock-dev
    libbenchmark-dev valgrind
    clang-14 debootstrap patchelf binutils abigail-tools lintian
    libexpat1-dev libpng-dev help2man
    python3-pyelftools
    "$@"
)
# Wanted, not needed: a headless browser and a font for its screenshots.
optional=(chromium fonts-dejavu-core)

# Installed for the build machine's architecture (or for all); a package of
# another architecture, as a cross build adds them, does not count.
native=$(dpkg --print-architecture)
installed() {
    dpkg-query -W -f='${db:Status-Status} ${Architecture}\n' "$1" 2>/dev/null |
        grep -qE "^installed ($native|all)\$"
}

missing=()
for package in "${packages[@]}"; do
    installed "$package" || missing+=("$package")
done

wanted=()
for package in "${optional[@]}"; do
    installed "$package" || wanted+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "install-deps: missing ${missing[*]}; run as root to install them" >&2
        exit 1
    fi
    echo "install-deps: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    in_turn apt-get update -qq "${apt_retries[@]}"
    in_turn apt-get install -y -qq "${apt_retries[@]}" --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ ${#wanted[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "install-deps: ${wanted[*]} not installed (needs root); the timeline's browser test will be skipped" >&2
    else
        echo "install-deps: installing ${wanted[*]}"
        export DEBIAN_FRONTEND=noninteractive
        [ ${#missing[@]} -gt 0 ] || in_turn apt-get update -qq "${apt_retries[@]}"
        if ! in_turn apt-get install -y -qq "${apt_retries[@]}" --no-install-recommends "${wanted[@]}" >/dev/null; then
            echo "install-deps: ${wanted[*]} could not be installed; the timeline's browser test will be skipped" >&2
        fi
    fi
fi
