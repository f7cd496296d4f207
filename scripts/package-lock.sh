# Sourced by the install scripts. in_turn COMMAND...: runs an apt-get or
# dpkg command in its turn. While another apt-get or dpkg (a second make
# target, an unattended upgrade) holds one of the package manager's locks,
# both fail at once. The command then says what it waits for and is tried
# again until the lock is free, for up to QZ_PACKAGE_LOCK_WAIT seconds
# (default 600): apt-get is given DPkg::Lock::Timeout for the dpkg lock,
# and the package lists' lock of `apt-get update`, which that option does
# not cover, is waited for here.

QZ_PACKAGE_LOCK_WAIT=${QZ_PACKAGE_LOCK_WAIT:-600}

# The errors of apt-get and dpkg that name a lock another process holds.
package_lock_held='Could not get lock|locked by another process'

in_turn() {
    local deadline=$((SECONDS + QZ_PACKAGE_LOCK_WAIT)) errors status said=""
    local name=${0##*/} waiting=()
    errors=$(mktemp)
    while :; do
        status=0
        "$1" "${waiting[@]}" "${@:2}" 2>"$errors" || status=$?
        if ((status == 0)) || ! grep -qE "$package_lock_held" "$errors" ||
            ((SECONDS >= deadline)); then
            cat "$errors" >&2
            rm -f "$errors"
            return "$status"
        fi
        if [[ -z $said ]]; then
            printf '%s: waiting up to %s s for the package manager: %s\n' "${name%.sh}" \
                "$QZ_PACKAGE_LOCK_WAIT" "$(grep -m1 -E "$package_lock_held" "$errors")" >&2
            said=1
        fi
        if [[ $1 == apt-get ]]; then
            waiting=(-o "DPkg::Lock::Timeout=$((deadline - SECONDS))")
        fi
        sleep 1
    done
}
