#!/usr/bin/env bash
# Installs what the MIPS32 little-endian cross build needs on Debian 12 (amd64):
# the cross compiler, qemu-user to run target binaries (and its static
# build, which runs them inside a sysroot: scripts/sysroot-run), and the mipsel
# multiarch libraries (jsoncpp, GoogleTest/GoogleMock, yaml-cpp runtime and,
# when it co-installs cleanly, Google Benchmark).
#
# Idempotent: every step checks first and does nothing when already done.
# It never removes packages: each apt-get install is simulated first and
# refused if apt would remove anything (the amd64 -dev packages of the native
# build must stay). While another apt-get or dpkg runs, it says so and
# waits its turn (scripts/package-lock.sh). Run as root (or through sudo).
#
# Usage: scripts/install-mipsel-deps.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/package-lock.sh"
source "$(dirname "${BASH_SOURCE[0]}")/download-retries.sh"

ARCH=mipsel
export DEBIAN_FRONTEND=noninteractive
APT_OPTS=(-y -q -o Dpkg::Use-Pty=0 --no-install-recommends "${apt_retries[@]}")

log() { printf 'install-mipsel-deps: %s\n' "$*"; }
die() { printf 'install-mipsel-deps: error: %s\n' "$*" >&2; exit 1; }

if [[ $(id -u) -ne 0 ]]; then
    if command -v sudo >/dev/null 2>&1; then exec sudo -E bash "$0" "$@"; fi
    die "must run as root"
fi

# "installed" status of a (possibly arch-qualified) package, e.g. libc6:mipsel.
is_installed() {
    [[ $(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null) == installed ]]
}
installed_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true; }

# Versions the configured archives offer for a package, one per line.
archive_versions() {
    apt-cache madison "$1" 2>/dev/null | awk -F'|' '{gsub(/ /, "", $2); print $2}' | sort -u
}
# (Output is captured first: with pipefail, "cmd | grep -q" can fail on SIGPIPE.)
has_version() { local v; v=$(archive_versions "$1"); grep -qxF "$2" <<<"$v"; }

# Installs the given package specs, but only after a dry run shows that apt
# would remove nothing. Returns 1 (without touching the system) otherwise.
safe_install() {
    local sim
    if ! sim=$(apt-get install -s "${APT_OPTS[@]}" "$@" 2>&1); then
        printf '%s\n' "$sim" | grep -E '^(E:| )' >&2 || true
        return 1
    fi
    if grep -q '^Remv ' <<<"$sim"; then
        log "refusing: installing $* would remove:"
        printf '%s\n' "$sim" | grep '^Remv ' >&2
        return 1
    fi
    in_turn apt-get install "${APT_OPTS[@]}" "$@" >/dev/null 2> >(grep -v '^debconf: delaying' >&2)
}

# --- 1. build-machine tools -------------------------------------------------
# The build machine's Boost and yaml-cpp headers serve the target build too.
# libyaml-cpp-dev is left alone if the mipsel one is there (they conflict).
missing=()
for p in g++-mipsel-linux-gnu qemu-user qemu-user-static file libboost-dev; do
    is_installed "$p" || missing+=("$p")
done
if ! is_installed libyaml-cpp-dev:amd64 && ! is_installed "libyaml-cpp-dev:$ARCH"; then
    missing+=(libyaml-cpp-dev:amd64)
fi
if ((${#missing[@]})); then
    log "installing ${missing[*]}"
    safe_install "${missing[@]}" || die "could not install ${missing[*]}"
fi

# --- 2. mipsel as a dpkg foreign architecture --------------------------------
foreign=$(dpkg --print-foreign-architectures)
if ! grep -qx "$ARCH" <<<"$foreign"; then
    log "adding dpkg architecture $ARCH"
    in_turn dpkg --add-architecture "$ARCH"
fi
if [[ -z $(archive_versions "libc6:$ARCH") ]]; then
    log "apt-get update (package lists for $ARCH)"
    in_turn apt-get update -qq "${apt_retries[@]}"
fi
[[ -n $(archive_versions "libc6:$ARCH") ]] || die "no $ARCH packages in the archive"

# --- 3. libc6:mipsel at exactly the amd64 version ----------------------------
# libc6 is Multi-Arch: same, so both architectures must carry one version.
# The security archive serves newer amd64 builds than it has for mipsel (it
# builds no mipsel at all), so apt's default choice can be unsatisfiable.
# The version is therefore chosen here and pinned explicitly.
libc_amd64=$(installed_version libc6:amd64)
[[ -n $libc_amd64 ]] || die "libc6:amd64 is not installed"

if is_installed "libc6:$ARCH"; then
    [[ $(installed_version "libc6:$ARCH") == "$libc_amd64" ]] \
        || die "libc6:$ARCH and libc6:amd64 differ; fix by hand"
    libc_target=$libc_amd64
elif has_version "libc6:$ARCH" "$libc_amd64"; then
    libc_target=$libc_amd64
else
    # Newest version both architectures can get from the archive.
    libc_target=$(comm -12 <(archive_versions libc6:amd64) <(archive_versions "libc6:$ARCH") \
        | sort -V | tail -n1)
    [[ -n $libc_target ]] || die "no libc6 version exists for both amd64 and $ARCH"
    upstream() { local v=${1#*:}; echo "${v%%-*}"; }
    if dpkg --compare-versions "$libc_target" lt "$libc_amd64" \
        && [[ $(upstream "$libc_target") != $(upstream "$libc_amd64") ]]; then
        die "amd64 libc6 $libc_amd64 is a newer upstream than any $ARCH build ($libc_target)"
    fi
    # Move every installed amd64 package built from glibc to that version
    # together (they depend on each other at equal versions). A downgrade only
    # happens within the same upstream release, i.e. a Debian security respin.
    mapfile -t glibc_pkgs < <(dpkg-query -W \
        -f='${db:Status-Status} ${source:Package} ${binary:Package}\n' \
        | awk -v foreign=":$ARCH" '$1 == "installed" && $2 == "glibc" \
              && substr($3, length($3) - length(foreign) + 1) != foreign {print $3}')
    specs=()
    for p in "${glibc_pkgs[@]}"; do specs+=("$p=$libc_target"); done
    log "moving amd64 glibc packages $libc_amd64 -> $libc_target to match $ARCH"
    in_turn apt-get install "${APT_OPTS[@]}" --allow-downgrades "${specs[@]}" "libc6:$ARCH=$libc_target" \
        >/dev/null || die "could not align libc6 versions"
fi

# --- 4. mipsel libraries -------------------------------------------------------
# Multi-Arch: same runtime packages that amd64 already has are pinned to the
# amd64 version for the same reason as libc6.
pin_like_amd64() {
    local p=$1 v
    v=$(installed_version "$p:amd64")
    if [[ -n $v ]] && has_version "$p:$ARCH" "$v"; then
        echo "$p:$ARCH=$v"
    else
        echo "$p:$ARCH"
    fi
}

# yaml-cpp: only the runtime library. libyaml-cpp-dev is not co-installable
# across architectures and the amd64 one must stay; its headers in
# /usr/include/yaml-cpp serve both (cmake/MipselYamlCpp.cmake imports the lib).
wanted=(libc6 gcc-12-base libgcc-s1 libstdc++6 libjsoncpp25 libjsoncpp-dev
        libgtest-dev libgmock-dev libyaml-cpp0.7)
specs=()
for p in "${wanted[@]}"; do
    if [[ $p == libc6 ]]; then
        is_installed "libc6:$ARCH" || specs+=("libc6:$ARCH=$libc_target")
    elif ! is_installed "$p:$ARCH"; then
        specs+=("$(pin_like_amd64 "$p")")
    fi
done
if ((${#specs[@]})); then
    log "installing ${specs[*]}"
    safe_install "${specs[@]}" || die "could not install the $ARCH libraries"
fi

# Google Benchmark is optional: installed only if that removes nothing.
if ! is_installed "libbenchmark-dev:$ARCH"; then
    if safe_install "$(pin_like_amd64 libbenchmark1debian)" "$(pin_like_amd64 libbenchmark-dev)"; then
        log "installed libbenchmark-dev:$ARCH"
    else
        log "skipping optional libbenchmark-dev:$ARCH"
    fi
fi

# --- 5. check ----------------------------------------------------------------------
for f in /usr/lib/mipsel-linux-gnu/cmake/jsoncpp /usr/lib/mipsel-linux-gnu/libgtest.a \
         /usr/include/yaml-cpp/yaml.h /usr/include/boost/version.hpp; do
    [[ -e $f ]] || die "missing $f after install"
done
compgen -G '/usr/lib/mipsel-linux-gnu/libyaml-cpp.so.0.7*' >/dev/null \
    || die "missing the $ARCH yaml-cpp runtime library"
command -v qemu-mipsel >/dev/null || die "qemu-mipsel not found"
command -v qemu-mipsel-static >/dev/null || die "qemu-mipsel-static not found"
log "ok: $(mipsel-linux-gnu-g++ -dumpfullversion 2>/dev/null || echo '?') cross g++, libc6 $libc_target"
