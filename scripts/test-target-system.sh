#!/usr/bin/env bash
# The first test on a booted MIPS system: makes the system
# (scripts/make-target-initramfs.sh), checks the plug-in and the foreign
# plug-in against its root with scripts/check-target-root, runs
# tests/target/checks.sh under user-mode emulation on that root alone
# (scripts/sysroot-run), and boots the system twice, in parallel: on the
# FPU-less 24Kc core, and on the 24Kf
# core with the clock counting instructions and the target-rounds
# measurement. Each console's checks must match the user-mode run line by
# line (times and the root's and work folder's paths masked) and must show
# what the checks are for: the example's mains alarm raised in round 3 and
# cleared in round 6, the blink absorbed by the alarm delay, the cached
# record taken after the restart, a clean `check`, the foreign plug-in
# refused by the loader for a version check-target-root named, SIGTERM and
# kill -9 leaving a whole cache. The boot script and compare.sh show their
# own verdicts first: a panicking guest, a hung one and one whose plug-in
# cannot load each fail the boot, and compare.sh sees a changed line and a
# run cut short.
#
# The figures go to OUT/target-rounds.json, which bench/report reads.
#
# Usage: scripts/test-target-system.sh BUILD SYSROOT FOREIGN_SO [OUT]
#   (as make-target-initramfs.sh; OUT default build/target-system)
set -euo pipefail
cd "$(dirname "$0")/.."

[ $# -ge 3 ] && [ $# -le 4 ] || { echo "usage: test-target-system.sh BUILD SYSROOT FOREIGN_SO [OUT]" >&2; exit 2; }
build=$(realpath "$1")
foreign=$(realpath "$3")
out=$(realpath -m "${4:-build/target-system}")
triple=${QZ_SDK_TRIPLE:-mipsel-linux-gnu}
start=$SECONDS

failures=0
fail() { echo "test-target-system: FAILED: $*" >&2; failures=$((failures + 1)); }
say() { echo "test-target-system: $*"; }

bash scripts/make-target-initramfs.sh "$@"
root=$out/root
plugin=$root/usr/local/lib/qz/qz_ac_pdu.so

# --- what check-target-root says beforehand -------------------------------
if scripts/check-target-root "$root" "$plugin" >"$out/check-root.plugin.txt" 2>&1; then
    say "check-target-root, the plug-in: $(cat "$out/check-root.plugin.txt")"
else
    fail "check-target-root refuses the plug-in: $(cat "$out/check-root.plugin.txt")"
fi
if scripts/check-target-root "$root" "$root/opt/foreign/qz_ac_pdu.so" >"$out/check-root.foreign.txt" 2>&1; then
    fail "check-target-root accepts the foreign plug-in $foreign"
else
    say "check-target-root, the foreign plug-in $(basename "$(dirname "$foreign")")/$(basename "$foreign"):"
    sed 's/^/  /' "$out/check-root.foreign.txt"
fi
missing_versions=$(sed -n 's/^missing version \([^ ]*\) of .*/\1/p' "$out/check-root.foreign.txt")

# --- the user-mode run and the two boots, in parallel -------------------------
rm -rf "$out/user-work"
# Under user-mode emulation with the root as the whole file system
# (scripts/sysroot-run): the root's loader and libraries, none of the build
# machine's; the root is also bound at its own path, where the checks find
# qz-host and the examples.
sysroot_run="$PWD/scripts/sysroot-run --qemu /usr/bin/qemu-mipsel-static --bind $out $root"
(QZ_HOST="$sysroot_run $root/usr/local/bin/qz-host" QZ_ROOT=$root QZ_WORK=$out/user-work \
    QZ_FOREIGN_PLUGIN=/opt/foreign/qz_ac_pdu.so sh tests/target/checks.sh >"$out/user-mode.txt" 2>&1) &
user_mode=$!
bash scripts/boot-target.sh "$out" 24Kc "$out/console-24Kc.txt" >"$out/boot-24Kc.txt" 2>&1 &
boot_24kc=$!
bash scripts/boot-target.sh --icount --bench "$out" 24Kf "$out/console-24Kf.txt" >"$out/boot-24Kf.txt" 2>&1 &
boot_24kf=$!
# The boot script's own verdicts, each of which must fail the boot: a guest
# whose init ends panics the kernel; a hung guest (its init sleeps) is
# stopped after the limit of silence; in a guest whose plug-in the loader
# refuses, qz-host does not start, and the checks end at once.
QZ_BOOT_APPEND=rdinit=/bin/false bash scripts/boot-target.sh "$out" 24Kc "$out/console-panicking.txt" \
    >"$out/boot-panicking.txt" 2>&1 &
boot_panicking=$!
QZ_BOOT_SILENCE=20 QZ_BOOT_APPEND="rdinit=/bin/sleep -- 86400" bash scripts/boot-target.sh "$out" 24Kc \
    "$out/console-hung.txt" >"$out/boot-hung.txt" 2>&1 &
boot_hung=$!
QZ_BOOT_APPEND=qz.plugin=/opt/foreign/qz_ac_pdu.so bash scripts/boot-target.sh "$out" 24Kf \
    "$out/console-unloadable.txt" >"$out/boot-unloadable.txt" 2>&1 &
boot_unloadable=$!
wait "$user_mode" || fail "the user-mode run ended with status $?"
for verdict in panicking:"kernel panic" hung:"no console output for 20 s" \
               unloadable:"qz-host does not start: status 3: "; do
    pid_var=boot_${verdict%%:*}
    if wait "${!pid_var}" || ! grep -q "${verdict#*:}" "$out/boot-${verdict%%:*}.txt"; then
        fail "boot-target.sh does not fail the ${verdict%%:*} guest: $(cat "$out/boot-${verdict%%:*}.txt")"
    else
        say "the ${verdict%%:*} guest fails: $(head -n 1 "$out/boot-${verdict%%:*}.txt" | sed 's/^boot-target: //')"
    fi
done
for cpu in 24Kc 24Kf; do
    pid_var=boot_${cpu,,}
    if wait "${!pid_var}"; then
        say "$(cat "$out/boot-$cpu.txt")"
    else
        fail "$(cat "$out/boot-$cpu.txt")"
    fi
done

# --- the consoles against the user-mode run -----------------------------------
section() {  # section FILE NAME: the lines of one section, its end line included
    sed -n "/^=== begin $2\$/,/^=== end $2 /p" "$1"
}
# The comparison's own verdicts: one changed line, and a run cut short.
sed 's/ALARM RAISED/ALARM raised/' "$out/user-mode.txt" >"$out/user-mode.altered.txt"
sed '/^=== begin kill-loop/,$d' "$out/user-mode.txt" >"$out/user-mode.cut.txt"
compare_status() { tests/target/compare.sh "$@" >/dev/null 2>&1 && echo 0 || echo $?; }
if ! grep -q 'ALARM RAISED' "$out/user-mode.txt"; then
    fail "the user-mode run has no alarm line for compare.sh's own check to change:" \
        "$(grep -m 1 '^=== qz-host does not start' "$out/user-mode.txt" || tail -n 3 "$out/user-mode.txt")"
elif [ "$(compare_status "$out/user-mode.txt" "$out/user-mode.altered.txt")" != 1 ]; then
    fail "compare.sh does not see a changed line"
fi
[ "$(compare_status "$out/user-mode.txt" "$out/user-mode.cut.txt")" = 2 ] ||
    fail "compare.sh does not see a run cut short"
# The first copy of the checks' output on a console whose checksum holds.
verified_checks() {  # verified_checks CONSOLE OUTPUT
    local copy sum
    for copy in 1 2; do
        sum=$(sed -n "s/^qz-target: checks copy $copy, sha256 //p" "$1")
        sed -n "/^qz-target: checks copy $copy, sha256 /,/^qz-target: checks copy $copy end\$/p" "$1" |
            sed '1d;$d' >"$2"
        if [ -n "$sum" ] && [ "$(sha256sum <"$2" | cut -d " " -f 1)" = "$sum" ]; then
            [ "$copy" = 1 ] || say "the console lost bytes of the first copy of the checks; the second serves"
            return 0
        fi
    done
    return 1
}
for cpu in 24Kc 24Kf; do
    console=$out/console-$cpu.txt
    [ -f "$console" ] || continue
    checks=$out/checks-$cpu.txt
    verified_checks "$console" "$checks" || fail "$cpu: no copy of the checks' output came whole over the console"
    if not_started=$(grep -m 1 '^=== qz-host does not start' "$checks"); then
        fail "$cpu: ${not_started#=== }"
        continue
    fi
    if tests/target/compare.sh "$out/user-mode.txt" "$checks" >"$out/diff-$cpu.txt" 2>&1; then
        say "$cpu: the checks' $(sed -n '/^=== begin /,/^=== end kill-loop /p' "$checks" | wc -l) lines are those of user-mode emulation"
    else
        fail "$cpu: the checks differ from user-mode emulation ($out/diff-$cpu.txt):"
        head -n 40 "$out/diff-$cpu.txt" >&2
    fi
    masked=$out/checks-$cpu.masked.txt
    sed -n '/^=== begin /,/^=== end kill-loop /p' "$checks" | sed 's|/tmp/qz-checks|<work>|g' >"$masked"
    # What each check must show, whatever user-mode emulation showed.
    expect() {  # expect SECTION PATTERN WHAT
        section "$masked" "$1" | grep -qE -e "$2" || fail "$cpu: $1: no $3"
    }
    for name in example transfer-switch cache-first-run cache-after-restart check-devices \
                check-transfer-switch sigterm kill-loop; do
        expect "$name" "^=== end $name status 0\$" "status 0"
    done
    example=$(section "$masked" example | grep -E '^== round|ALARM RAISED|alarm cleared' | tr '\n' '|')
    [[ $example == *"== round 3 "*"|17 ALARM RAISED  40F4F0101001"*"== round 4 "* ]] ||
        fail "$cpu: example: the mains alarm is not raised in round 3"
    [[ $example == *"== round 6 "*"|17 alarm cleared 40F4F0101001"*"== round 7 "* ]] ||
        fail "$cpu: example: the mains alarm is not cleared in round 6"
    expect transfer-switch 'alarm delay di1: alarm absorbed after [0-9.]+ s \(delay 5 s\)' "absorbed blink"
    if section "$masked" transfer-switch | grep -q 'ALARM RAISED'; then
        fail "$cpu: transfer-switch: the blink raised an alarm"
    fi
    expect cache-after-restart 'cache <work>/pdu.cache: the device took the cached record' "cached record taken"
    expect check-devices '^check: 1 device, 0 errors, 0 warnings$' "clean check"
    expect sigterm '^exit status 0$' "exit status 0 after SIGTERM"
    expect sigterm '^last events: values stop \(SIGTERM\) $' "stop after a whole round"
    expect sigterm '^cache whole, temporary files 0$' "whole cache"
    expect kill-loop '^20 kills: 0 left' "whole caches after kill -9"
    expect kill-loop '^clean start: exit status 0, cache whole, temporary files 0$' "clean start"
    expect empty-yaml-value '^exit status 0$' "device loaded from the file with an empty value"
    expect empty-yaml-value '^  \[plugin\] first:empty second:null name:null$' "empty value listed as null"
    # The loader refuses the foreign plug-in for a version check-target-root named.
    refusal=$(section "$masked" foreign-plugin)
    refused=$(sed -n "s/.*version \`\\([^']*\\)' not found.*/\\1/p" <<<"$refusal" | head -n 1)
    if ! grep -q '^=== end foreign-plugin status 3$' <<<"$refusal" || [ -z "$refused" ]; then
        fail "$cpu: the foreign plug-in was not refused for a missing version"
    elif ! grep -qxF "$refused" <<<"$missing_versions"; then
        fail "$cpu: the loader refused the foreign plug-in for $refused, which check-target-root did not name"
    else
        say "$cpu: the loader refuses the foreign plug-in: $(grep -m 1 'not found' <<<"$refusal")"
    fi
done

# --- the figures ------------------------------------------------------------------
# Medians over the guest's runs of the measurement, with their ranges.
"$triple-strip" -o "$out/qz_ac_pdu.stripped.so" "$plugin"
compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake)
if ! python3 - "$out/console-24Kf.txt" "$out/target-rounds.json" <<PY; then
import json, re, statistics, sys
console, target = sys.argv[1], sys.argv[2]
text = open(console).read()
runs = {1: [], 2: []}
for mode, ours, required in re.findall(
        r"^target rounds: mode (\d): plug-in (\d+) instructions per round, "
        r"required-work round (\d+),", text, re.M):
    runs[int(mode)].append((int(ours), int(required)))
rounds = sorted(set(re.findall(r"^target rounds: mode \d: .*\((\d+) rounds each\)$", text, re.M)))
clocks = [float(c) for c in re.findall(r"^target rounds: clock ([\d.]+) ns per instruction", text, re.M)]
if len(clocks) < 3 or any(len(r) != len(clocks) for r in runs.values()):
    sys.exit("test-target-system: FAILED: 24Kf: no instructions per round for modes 1 and 2")
figures = {"runs": len(clocks), "rounds": int(rounds[0]),
           "ns_per_instruction": [min(clocks), max(clocks)],
           "plugin_stripped_bytes": int("$(stat -c %s "$out/qz_ac_pdu.stripped.so")"),
           "compiler": "$compiler $("$compiler" -dumpfullversion)",
           "build_type": "$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")",
           "kernel": "$(sed -n 's/^qz-target: init started [^,]*, Linux //p' "$out/console-24Kf.txt")",
           "cpu": "$(sed -n 's/^qz-target: cpu model : //p' "$out/console-24Kf.txt")",
           "date": "$(date -u '+%Y-%m-%d %H:%M UTC')"}
for mode, pairs in runs.items():
    ratios = [o / r for o, r in pairs]
    figures[f"mode{mode}"] = {
        "plugin": statistics.median(o for o, _ in pairs),
        "required": statistics.median(r for _, r in pairs),
        "ratio": statistics.median(ratios), "ratio_range": [min(ratios), max(ratios)]}
    m = figures[f"mode{mode}"]
    print(f"  mode {mode}: plug-in {m['plugin']:,.0f} instructions per round, required-work round "
          f"{m['required']:,.0f}, ratio {m['ratio']:.3f} ({min(ratios):.3f}-{max(ratios):.3f}; "
          f"medians of {len(pairs)} runs of {figures['rounds']:,} rounds)")
print(f"  stripped plug-in: {figures['plugin_stripped_bytes']:,} bytes ({figures['compiler']}, "
      f"{figures['build_type']})")
json.dump(figures, open(target, "w"), indent=1)
PY
    failures=$((failures + 1))
fi

if [ "$failures" -gt 0 ]; then
    say "$failures failure(s) after $((SECONDS - start)) s"
    exit 1
fi
say "passed in $((SECONDS - start)) s"
