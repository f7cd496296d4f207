#!/usr/bin/env bash
# Builds the libFuzzer targets with the fuzz preset and runs them side by
# side for a bounded time each; exits non-zero when any of them finds
# something. CI runs about a minute each (make fuzz-ci); a campaign is the
# same command with a longer time, see docs/reliability.md.
#
# Usage: fuzz/run.sh [SECONDS [TARGET...]]    targets: settings cache rules
# Environment: QZ_FUZZ_BUILD_DIR (default build/fuzz), QZ_FUZZ_FLAGS (more
# libFuzzer flags, for example "-workers=4 -jobs=4").
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(settings cache rules)
build=${QZ_FUZZ_BUILD_DIR:-build/fuzz}
# Every path handed to a fuzzer is absolute: it works in a private temporary
# directory of its own.
root=$PWD

bash scripts/install-deps.sh clang libclang-rt-dev
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"
build=$(cd "$build" && pwd)

# Longest input per target: a settings document with a threshold file deep
# enough for the YAML reader's recursion limit, a rule document with many
# rounds, a cached record with room for every length that matters.
max_len() {
    case $1 in
        cache) echo 64 ;;
        *) echo 16384 ;;
    esac
}

declare -A pids
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    artifacts="$build/artifacts/$target"
    mkdir -p "$corpus" "$artifacts"
    flags=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len="$(max_len "$target")"
           -print_final_stats=1 -artifact_prefix="$artifacts/")
    [ -f "fuzz/dict/$target.dict" ] && flags+=(-dict="$root/fuzz/dict/$target.dict")
    seeds=("$root/fuzz/corpus/$target")
    [ -d "fuzz/regressions/$target" ] && seeds+=("$root/fuzz/regressions/$target")
    # shellcheck disable=SC2086
    "$build/fuzz/fuzz_$target" "${flags[@]}" ${QZ_FUZZ_FLAGS:-} "$corpus" "${seeds[@]}" \
        >"$build/fuzz_$target.log" 2>&1 &
    pids[$target]=$!
done

status=0
for target in "${targets[@]}"; do
    if wait "${pids[$target]}"; then
        runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/fuzz_$target.log" |
               tail -n 1 | grep -o '[0-9]*$' || echo "?")
        echo "fuzz_$target: no finding in ${seconds} s, ${runs} executions"
    else
        status=1
        echo "fuzz_$target: FINDING, see $build/fuzz_$target.log and $build/artifacts/$target/"
        tail -n 40 "$build/fuzz_$target.log"
    fi
done
exit $status
