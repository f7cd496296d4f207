#!/usr/bin/env bash
# Runs the built native and mipsel suites ROUNDS times in a row, one test
# per core, while stress-ng keeps every core busy: a test that waits for a
# time instead of an event, or whose limit is too tight, fails here. Says
# how many runs of each suite passed and fails unless all did; the log of a
# failed run stays in build/under-load/.
#
# Usage: scripts/test-under-load.sh [ROUNDS [CTEST-ARGUMENT...]]
#   (LOAD_PRESETS names the test presets, default "default mipsel")
set -euo pipefail

rounds=${1:-10}
shift || true
read -r -a presets <<<"${LOAD_PRESETS:-default mipsel}"
cores=$(nproc)
logs=build/under-load
mkdir -p "$logs"

stress-ng --cpu "$cores" --quiet &
load=$!
trap 'kill "$load" 2>/dev/null || true; wait "$load" 2>/dev/null || true' EXIT

declare -A passed
for preset in "${presets[@]}"; do passed[$preset]=0; done
for ((round = 1; round <= rounds; round++)); do
    for preset in "${presets[@]}"; do
        log=$logs/$preset-$round.log
        start=$SECONDS
        if ctest --preset "$preset" -j "$cores" "$@" >"$log" 2>&1; then
            passed[$preset]=$((passed[$preset] + 1))
            verdict=passed
        else
            verdict="FAILED, see $log"
        fi
        summary=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no summary")
        echo "test-under-load: round $round, $preset: $verdict ($summary, $((SECONDS - start)) s)"
        [[ $verdict != passed ]] || rm -f "$log"
    done
done

failed=0
for preset in "${presets[@]}"; do
    echo "test-under-load: $preset: ${passed[$preset]} of $rounds runs passed" \
        "(ctest -j $cores beside stress-ng --cpu $cores)"
    ((passed[$preset] == rounds)) || failed=1
done
exit "$failed"
