#!/bin/sh
# The commands a first test on a controller runs, each as one section of
# output between "=== begin NAME" and "=== end NAME status N": qz-host's
# bundled example, the transfer-switch example with its alarm delay, a
# scenario over a restart with --cache, `qz-host check` of the examples, the
# refusal of a plug-in that this system's libraries cannot serve, and how
# SIGTERM and kill -9 leave the cache. Written for any POSIX shell (busybox
# sh on the target), so the same file runs on the booted system and under
# user-mode emulation, and the two outputs can be compared line by line.
#
# Environment:
#   QZ_HOST      how to start qz-host (default /usr/local/bin/qz-host)
#   QZ_ROOT      where the target's root lies for this shell: "" on the
#                target, the root folder under user-mode emulation
#   QZ_WORK      an empty folder for the caches (default /tmp/qz-checks)
#   QZ_FOREIGN_PLUGIN  a plug-in built for another system, as the target
#                sees it (default /opt/foreign/qz_ac_pdu.so)
#   QZ_PROGRESS  where a line goes as each section starts (the console on a
#                booted system: it shows the guest is alive); default none
# First qz-host runs one round of its example: where that fails, the checks
# end at once with "=== qz-host does not start: ..." and exit 1. Else they
# exit 0, each section's status in its end line; a section that runs
# qz-host in the background ends with status 1 when qz-host ended before
# its rounds.
set -u

host=${QZ_HOST:-/usr/local/bin/qz-host}
root=${QZ_ROOT:-}
work=${QZ_WORK:-/tmp/qz-checks}
foreign=${QZ_FOREIGN_PLUGIN:-/opt/foreign/qz_ac_pdu.so}
examples=$root/usr/local/share/qz/examples/ac_pdu
mkdir -p "$work"
# For tests/target/compare.sh, which masks them.
echo "=== root $root"
echo "=== work $work"

progress() { [ -z "${QZ_PROGRESS:-}" ] || echo "qz-checks: $*" >>"$QZ_PROGRESS"; }

section() {  # section NAME COMMAND...
    name=$1
    shift
    progress "$name"
    echo "=== begin $name"
    "$@" 2>&1
    echo "=== end $name status $?"
}

in_examples() { (cd "$examples" && exec "$@"); }

# Starts qz-host in the examples' folder in the background, with standard
# output and error on FILE; $! is qz-host itself.
start_in_examples() {  # start_in_examples FILE ARGUMENT...
    file=$1
    shift
    cd "$examples" || return
    $host "$@" >"$file" 2>&1 &
    cd - >/dev/null
}

# Waits until FILE holds COUNT round events of qz-host PID: status 2 at
# once when qz-host has ended before them (its output's last line tells
# why), 1 after about 20 s without them.
wait_rounds() {  # wait_rounds FILE COUNT PID
    tries=0
    while :; do
        # (The file may not be there yet: qz-host's shell opens it.)
        rounds=$(grep -c '"event":"round"' "$1" 2>/dev/null)
        [ "${rounds:-0}" -lt "$2" ] || return 0
        if ! kill -0 "$3" 2>/dev/null; then
            echo "qz-host ended after ${rounds:-0} of $2 rounds: $(tail -n 1 "$1" 2>/dev/null)"
            return 2
        fi
        tries=$((tries + 1))
        [ "$tries" -lt 400 ] || return 1
        sleep 0.05
    done
}

# "whole" for a file that holds one record of data id 17 with status bytes
# of 0 or 1, else what it holds.
cache_state() {
    bytes=$(od -An -tu1 -v "$1" 2>/dev/null | tr -s ' \n' '  ')
    set -- $bytes
    if [ $# -eq 14 ] && [ "$1 $2 $3 $4" = "17 0 0 0" ] && [ "$5" -le 1 ] && [ "$6" -le 1 ] &&
        [ "$7" -le 1 ]; then
        echo whole
    else
        echo "not a record:$bytes"
    fi
}

temporary_files() { ls -a "$1" | grep -c '\.tmp$'; }

# A YAML threshold file whose AI section, after an ALARM section, has an
# entry with an empty value: the device loads, and the AI listing shows
# that entry as the text "null".
empty_yaml_value() {
    dir=$work/empty-value
    mkdir -p "$dir/ini"
    cp "$examples/devices.json" "$dir/"
    printf 'ALARM:\n  mains_off: 40F4F0104001,equal\nAI:\n  empty:\n  b: %s\n' "'I,d,e'" \
        >"$dir/ini/17.yaml"
    (cd "$dir" && exec $host devices.json --rounds 1 --period 0) >"$dir/out" 2>&1
    echo "exit status $?"
    grep -E '\[plugin\] (AI |first:)|InitSetting failed' "$dir/out"
}

# SIGTERM during rounds: status 0, the stop event last after a whole round,
# a whole cache and no temporary file.
sigterm_during_rounds() {
    out=$work/term.out
    start_in_examples "$out" devices.json --json --quiet-plugin --period 0.05 \
        --cache "$work/term.cache"
    pid=$!
    wait_rounds "$out" 3 "$pid"
    case $? in
        0) ended=0 ;;
        1) ended=0; echo "no third round: $(tail -n 3 "$out")" ;;
        *) ended=1 ;;
    esac
    kill -TERM "$pid" 2>/dev/null
    wait "$pid"
    echo "exit status $?"
    echo "last events: $(tail -n 2 "$out" |
        sed -e 's/.*"event":"stop","reason":"\([A-Z]*\)".*/stop (\1)/' \
            -e 's/.*"event":"\([a-z]*\)".*/\1/' | tr '\n' ' ')"
    echo "cache $(cache_state "$work/term.cache"), temporary files $(temporary_files "$work")"
    return $ended
}

# kill -9 after a varying number of rounds, 20 times: every time a whole
# cache and at most one temporary file, which the next clean start removes.
kill_loop() {
    cache=$work/kill.cache
    printf '\021\0\0\0\1\1\1\352\7\1\1\0\0\0' >"$cache"
    bad=0
    kill=0
    while [ $kill -lt 20 ]; do
        out=$work/kill.out
        start_in_examples "$out" devices.json --json --quiet-plugin --period 0 --cache "$cache" \
            --di "1=$((kill % 2))"
        pid=$!
        wait_rounds "$out" $((kill % 5 + 1)) "$pid"
        case $? in
            0) ;;
            1) echo "kill $kill: too few rounds" ;;
            *) bad=$((bad + 1)) ;;
        esac
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        state=$(cache_state "$cache")
        temporary=$(temporary_files "$work")
        if [ "$state" != whole ] || [ "$temporary" -gt 1 ]; then
            echo "kill $kill: cache $state, temporary files $temporary"
            bad=$((bad + 1))
        fi
        kill=$((kill + 1))
    done
    echo "20 kills: $bad left a broken cache or more than one temporary file, or found qz-host ended"
    in_examples $host devices.json --quiet-plugin --rounds 1 --period 0 --cache "$cache" >/dev/null
    clean=$?
    echo "clean start: exit status $clean, cache $(cache_state "$cache"), temporary files $(temporary_files "$work")"
    [ "$bad" -eq 0 ] && [ "$clean" -eq 0 ]
}

# Without a qz-host that runs its example, no section could show anything.
progress start
started=$(in_examples $host --example --rounds 1 --period 0 --quiet-plugin 2>&1)
status=$?
if [ "$status" -ne 0 ]; then
    echo "=== qz-host does not start: status $status: $(echo "$started" | grep -v '^$' | tail -n 1)"
    exit 1
fi

section example $host --example --period 0
section transfer-switch in_examples $host transfer_switch.json --scenario blink.txt --period 1
section cache-first-run in_examples $host devices.json --scenario scenario.txt --rounds 4 \
    --period 0 --cache "$work/pdu.cache"
section cache-after-restart in_examples $host devices.json --rounds 2 --period 0 \
    --cache "$work/pdu.cache" --di 1=1 --di 2=1 --di 3=1
section check-devices in_examples $host check devices.json
section check-transfer-switch in_examples $host check transfer_switch.json
section empty-yaml-value empty_yaml_value
section foreign-plugin $host --plugin "$foreign" --example --period 0
section sigterm sigterm_during_rounds
section kill-loop kill_loop
exit 0
