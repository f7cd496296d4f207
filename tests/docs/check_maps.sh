#!/usr/bin/env bash
# The two maps of the source tree are whole and name nothing that is gone:
# docs/architecture.md names every folder that holds C or C++ sources
# outside tests/ (and something under every top-level folder but docs/),
# tests/README.md names every test program (by its name or its source of
# that name), every test source and every script under tests/, and every path either names exists.
# Usage: check_maps.sh SOURCE_DIR
set -euo pipefail
cd "$1"

faults=0
fault() {
    echo "$*"
    faults=$((faults + 1))
}

# The backticked words of a page.
quoted() { grep -o '`[^`]*`' "$1" | tr -d '`' | sort -u; }

architecture=docs/architecture.md
named_folders=$(quoted "$architecture" | grep -E '^[A-Za-z][A-Za-z0-9_/-]*/$' | sed 's:/$::' || true)
for folder in $named_folders; do
    [ -d "$folder" ] || fault "$architecture names $folder/, which does not exist"
done
source_folders=$(find . -path ./build -prune -o -path ./.git -prune -o -path ./tests -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -printf '%h\n' | sed 's:^\./::' | sort -u)
for folder in $source_folders; do
    grep -qxF "$folder" <<<"$named_folders" || fault "$architecture does not name $folder/"
done
for top in $(find . -mindepth 1 -maxdepth 1 -type d ! -name '.*' ! -name build ! -name docs -printf '%f\n'); do
    grep -q "^$top\(/\|$\)" <<<"$named_folders" || fault "$architecture names nothing in $top/"
done

map=tests/README.md
named_files=$(quoted "$map" | grep -E '^[A-Za-z0-9_./-]+\.(cpp|h|sh|cmake|py)$|^target/init$' || true)
for file in $named_files; do
    [ -f "tests/$file" ] || fault "$map names $file, which is not in tests/"
done
for file in $(cd tests && find . -type f \( -name '*.cpp' -o -name '*.sh' -o -name '*.py' \
    -o \( -name '*.cmake' ! -name CMakeLists.txt \) -o -path ./target/init \) | sed 's:^\./::' | sort); do
    grep -qxF "$file" <<<"$named_files" || fault "$map does not name $file"
done
for program in $(grep -rh --include=CMakeLists.txt -v '^ *#' tests | grep -oE 'qz_add_test\([a-z0-9_]+' | sed 's/.*(//' | sort -u); do
    # A program is named by its name or by its one source of the same name.
    grep -qE "\`([a-z_]+/)*$program(\.cpp)?\`" "$map" || fault "$map does not name the program $program"
done

if [ "$faults" -ne 0 ]; then
    echo "check_maps: $faults places where a map and the tree differ"
    exit 1
fi
echo "check_maps: both maps name every folder, program and script, and nothing that is gone"
