# Sourced by the scripts that fetch from the Debian archive. A download that
# fails for a while (a mirror being synced, a dropped connection, a busy
# proxy) is tried again instead of ending a build that takes its packages
# from the network. apt and apt-helper are given apt_retries; debootstrap,
# which gives a package up at its first failed download, is run again by
# until_downloaded and keeps, through its --cache-dir, what already arrived.
#
# Environment: QZ_DOWNLOAD_TRIES (default 5) runs or tries of each download;
# QZ_DOWNLOAD_WAIT (default 15) seconds before the second run of a command,
# twice as long before each further one.

QZ_DOWNLOAD_TRIES=${QZ_DOWNLOAD_TRIES:-5}
QZ_DOWNLOAD_WAIT=${QZ_DOWNLOAD_WAIT:-15}

# apt tries a failed download again this many times, waiting longer each time.
apt_retries=(-o "Acquire::Retries=$QZ_DOWNLOAD_TRIES")

# What debootstrap writes when a download, not anything else, failed.
download_failed="Couldn't download|Failed getting release|was corrupt"

# until_downloaded LOG COMMAND...: runs COMMAND, its output appended to LOG,
# until it succeeds. A run that failed to download (LOG says so) is run again,
# up to QZ_DOWNLOAD_TRIES runs; any other failure, and the last run's, is
# returned at once with COMMAND's status.
until_downloaded() {
    local log=$1 run=1 status wait=$QZ_DOWNLOAD_WAIT start
    shift
    while :; do
        start=$(($(wc -l <"$log" 2>/dev/null || echo 0) + 1))
        echo "--- run $run of $QZ_DOWNLOAD_TRIES: $*" >>"$log"
        status=0
        "$@" >>"$log" 2>&1 || status=$?
        if ((status == 0 || run >= QZ_DOWNLOAD_TRIES)) ||
            ! tail -n "+$start" "$log" | grep -qE "$download_failed"; then
            return "$status"
        fi
        printf '%s: run %d of %d: %d downloads failed (see %s); running it again in %d s\n' \
            "${0##*/}" "$run" "$QZ_DOWNLOAD_TRIES" \
            "$(tail -n "+$start" "$log" | grep -cE "$download_failed")" "$log" "$wait" >&2
        sleep "$wait"
        wait=$((wait * 2))
        run=$((run + 1))
    done
}
