#!/usr/bin/env bash
# until_downloaded (scripts/download-retries.sh) runs a command again only
# while its downloads fail: a table of commands that fail to download for a
# number of runs, fail otherwise, or never fail, each with the runs, the
# status and the messages it must give. Then every failure it looks for is
# one that this machine's debootstrap writes.
# Usage: check_download_retries.sh SOURCE_DIR
set -uo pipefail
source "$1/scripts/download-retries.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QZ_DOWNLOAD_TRIES=3
QZ_DOWNLOAD_WAIT=0

# fetch FAILING_RUNS MESSAGE STATUS: a download that fails in its first
# FAILING_RUNS runs, writing MESSAGE and ending with STATUS, then succeeds.
fetch() {
    local runs
    runs=$(($(cat "$work/runs") + 1))
    echo "$runs" >"$work/runs"
    if ((runs <= $1)); then
        echo "$2"
        return "$3"
    fi
    echo "I: Base system installed successfully."
}

faults=0
# failing runs | message | its status | runs wanted | status wanted | "again" lines wanted
while IFS='|' read -r failing message status want_runs want_status want_again; do
    echo 0 >"$work/runs"
    : >"$work/log"
    got_status=0
    until_downloaded "$work/log" fetch "$failing" "$message" "$status" 2>"$work/stderr" || got_status=$?
    got_runs=$(cat "$work/runs")
    got_again=$(grep -c "running it again" "$work/stderr")
    if [[ $got_runs != "$want_runs" || $got_status != "$want_status" || $got_again != "$want_again" ]]; then
        echo "FAIL: $failing failing runs of \"$message\": $got_runs runs, status $got_status," \
            "$got_again retry lines; wanted $want_runs, $want_status, $want_again"
        sed 's/^/  stderr: /' "$work/stderr"
        faults=$((faults + 1))
    fi
    # Every run is in the log, the successful one included.
    if [[ $(grep -c '^--- run ' "$work/log") != "$want_runs" ]]; then
        echo "FAIL: $failing failing runs of \"$message\": the log holds $(grep -c '^--- run ' "$work/log") runs"
        faults=$((faults + 1))
    fi
done <<'TABLE'
0|-|0|1|0|0
2|W: Couldn't download package gcc-14 (ver 14.2.0-19 arch amd64) at http://deb.debian.org/x.deb|1|3|0|2
1|E: Failed getting release file http://deb.debian.org/debian/dists/trixie/Release|1|2|0|1
9|W: Couldn't download package gcc (ver 4:14.2.0-1 arch amd64) at http://deb.debian.org/y.deb|1|3|1|2
9|E: No such script: /usr/share/debootstrap/scripts/nosuchsuite|1|1|1|0
9|E: Couldn't find these debs: nosuchpackage|7|1|7|0
TABLE

# An earlier run's download failures do not make a later, other failure
# look like one.
echo 0 >"$work/runs"
: >"$work/log"
echo "W: Couldn't download package a (ver 1 arch amd64) at http://x/a.deb" >"$work/log"
status=0
until_downloaded "$work/log" fetch 9 "E: Couldn't find these debs: b" 1 2>"$work/stderr" || status=$?
if [[ $(cat "$work/runs") != 1 || $status != 1 ]]; then
    echo "FAIL: a failure after an old log's download failures was run $(cat "$work/runs") times"
    faults=$((faults + 1))
fi

# The failures looked for are debootstrap's own words.
functions=/usr/share/debootstrap/functions
if [[ -f $functions ]]; then
    IFS='|' read -ra words <<<"$download_failed"
    for word in "${words[@]}"; do
        grep -qF "$word" "$functions" || {
            echo "FAIL: debootstrap ($functions) never writes \"$word\""
            faults=$((faults + 1))
        }
    done
else
    echo "note: no debootstrap here; its messages are not compared"
fi

if ((faults)); then
    echo "check_download_retries: $faults faults"
    exit 1
fi
echo "check_download_retries: runs again while downloads fail, and only then"
