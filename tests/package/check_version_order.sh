#!/usr/bin/env bash
# The versions cmake/QzVersion.cmake gives a git checkout, from a table of
# small histories made here (each a repository holding a copy of the top
# CMakeLists.txt with its release set), and their order for dpkg: a
# development build sorts above the release before it and below the release
# it leads to, later builds later, and the stand-in for a build without a
# version below the release.
#
# Usage: check_version_order.sh SOURCE_DIR WORK
set -euo pipefail

source_dir=$1 work=$2
for tool in git dpkg; do
    command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 0; }
done
fail() { echo "check_version_order: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"

# repo NAME RELEASE: a new repository with one commit of RELEASE.
repo() {
    local dir=$work/$1
    mkdir -p "$dir"
    sed -E "s/^(project\([^)]* VERSION )[0-9.]+/\1$2/" "$source_dir/CMakeLists.txt" >"$dir/CMakeLists.txt"
    git -C "$dir" init -q
    git -C "$dir" add CMakeLists.txt
    commit "$1"
}
commit() { git -C "$work/$1" -c user.name=qz -c user.email=qz@example.org commit -q --allow-empty -m "$1"; }
commits() { local i; for ((i = 0; i < $2; i++)); do commit "$1"; done; }
tag() { git -C "$work/$1" tag "$2"; }
hash() { git -C "$work/$1" rev-parse --short=12 HEAD; }
version() {  # version NAME: what the script says for NAME's checkout
    cmake -DPROJECT_SOURCE_DIR="$work/$1" -P "$source_dir/cmake/QzVersion.cmake" | cut -d ' ' -f 1
}
expect() {  # expect NAME VERSION
    local said
    said=$(version "$1")
    [ "$said" = "$2" ] || fail "$1: expected version $2, got $said"
    echo "$1: $said"
}

repo untagged 1.0.0
commits untagged 2
expect untagged "1.0.0~dev.3.g$(hash untagged)"

repo on_the_tag 1.0.0
tag on_the_tag v1.0.0
expect on_the_tag 1.0.0
echo change >"$work/on_the_tag/CMakeLists.txt"
expect on_the_tag "1.0.1~dev.0.g$(hash on_the_tag).dirty"

repo after_the_tag 1.0.0
tag after_the_tag v1.0.0
commits after_the_tag 2
after_2=$(version after_the_tag)
expect after_the_tag "1.0.1~dev.2.g$(hash after_the_tag)"
commits after_the_tag 10
after_12=$(version after_the_tag)

repo raised_after_the_tag 1.1.0
tag raised_after_the_tag v1.0.0
commit raised_after_the_tag
expect raised_after_the_tag "1.1.0~dev.1.g$(hash raised_after_the_tag)"

# Each sorts below the next, as packages of revision 1.
order=(0.9.0 "$(version untagged)" 1.0.0~unknown 1.0.0 "$after_2" "$after_12" 1.0.1
       "$(version raised_after_the_tag)" 1.1.0)
for ((i = 1; i < ${#order[@]}; i++)); do
    lower=${order[i - 1]}-1 higher=${order[i]}-1
    dpkg --compare-versions "$lower" lt "$higher" || fail "dpkg does not sort $lower below $higher"
done
echo "dpkg sorts: ${order[*]}"
rm -rf "$work"
