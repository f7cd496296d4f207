#!/usr/bin/env bash
# Boots the system that scripts/make-target-initramfs.sh made under
# qemu-system-mipsel -M malta on one MIPS core, with the console on
# CONSOLE_LOG. The guest runs its checks and powers itself off; this script
# fails on a kernel panic, on a guest in which qz-host does not start, on a
# guest that does not reach the end of its checks, and on a hung guest: one
# that writes nothing on its console for the time limit (the kernel's boot
# messages, then a line per check, show that a guest is alive, so a guest
# slowed down by a loaded machine is waited for). It prints the boot time
# (the guest's uptime when its init started) and the run's time.
#
# Usage: scripts/boot-target.sh [--icount] [--bench] SYSTEM CPU CONSOLE_LOG
#   SYSTEM   the folder with vmlinuz and initramfs.cpio.gz
#   CPU      a qemu MIPS32 core: 24Kf, 24Kc (no FPU: the kernel emulates it), ...
#   --icount the guest clock counts instructions (-icount shift=0; it runs
#            at the host's pace while the guest is idle), and the real-time
#            clock follows the guest clock, so that the kernel's measure of
#            its timer's frequency agrees with it
#   --bench  the guest also runs the target-rounds measurement
# Environment: QZ_BOOT_SILENCE, the limit: seconds without console output
# (default 600); QZ_BOOT_APPEND, more words for the kernel's command line (a
# later rdinit= wins; words after "--" go to init).
set -euo pipefail

icount=()
bench=
while [ $# -gt 0 ]; do
    case "$1" in
        --icount) icount=(-icount shift=0 -rtc clock=vm); shift ;;
        --bench) bench=" qz.bench"; shift ;;
        *) break ;;
    esac
done
if [ $# -ne 3 ]; then
    echo "usage: boot-target.sh [--icount] [--bench] SYSTEM CPU CONSOLE_LOG" >&2
    exit 2
fi
system=$1
cpu=$2
console=$3
silence=${QZ_BOOT_SILENCE:-600}
for f in vmlinuz initramfs.cpio.gz; do
    [ -f "$system/$f" ] || { echo "boot-target: no $system/$f" >&2; exit 2; }
done

# The guest's init keeps the kernel's later messages off the console,
# except a panic's; panic=-1 restarts at once after one, which ends qemu
# (-no-reboot) instead of leaving the guest to spin until the limit.
start=$SECONDS
qemu-system-mipsel -M malta -cpu "$cpu" -m 256 \
    -display none -vga none -nic none -monitor none -serial stdio -no-reboot \
    "${icount[@]}" \
    -kernel "$system/vmlinuz" -initrd "$system/initramfs.cpio.gz" \
    -append "console=ttyS0 rdinit=/init panic=-1$bench ${QZ_BOOT_APPEND:-}" \
    </dev/null >"$console" 2>&1 &
qemu=$!
# Waits for qemu's end, or for a time of silence on the console: the size
# of the console's file is looked at once a second. (Each pid waited for is
# this shell's own child, not yet reaped, so no other process can have it.)
size=-1 quiet_since=$SECONDS longest=0 hung= status=
while [ -z "$status" ]; do
    sleep 1 &
    ended= code=0
    wait -n -p ended "$qemu" $! || code=$?
    if [ "$ended" = "$qemu" ]; then
        status=$code
        break
    fi
    now=$(stat -c %s "$console")
    if [ "$now" != "$size" ]; then
        size=$now quiet_since=$SECONDS
    elif ((SECONDS - quiet_since >= silence)); then
        hung=1
        kill -TERM "$qemu"
        sleep 10 &
        grace=$!
        ended=
        wait -n -p ended "$qemu" "$grace" || true
        [ "$ended" = "$qemu" ] || kill -KILL "$qemu"
        wait "$qemu" 2>/dev/null || true
        status=stopped
    fi
    ((SECONDS - quiet_since <= longest)) || longest=$((SECONDS - quiet_since))
done
elapsed=$((SECONDS - start))
# The serial console ends its lines with CR LF.
sed -i 's/\r$//' "$console"

fail() { echo "boot-target: $cpu: $*; console in $console" >&2; exit 1; }
if grep -q 'Kernel panic' "$console"; then
    grep -m 1 -A 3 'Kernel panic' "$console" >&2
    fail "kernel panic"
fi
[ -z "$hung" ] || fail "no console output for $silence s (after $elapsed s), stopped"
[ "$status" -eq 0 ] || fail "qemu-system-mipsel exited with status $status"
not_started=$(grep -m 1 '^=== qz-host does not start: ' "$console" || true)
[ -z "$not_started" ] || fail "${not_started#=== }"
grep -q '^qz-target: done ' "$console" || fail "the guest did not finish its checks"
booted=$(sed -n 's/^qz-target: init started \([0-9.]*\) s after the kernel.*/\1/p' "$console")
echo "boot-target: $cpu${icount:+ (instructions as clock)}: init started ${booted:-?} s after the kernel (guest clock); powered off after ${elapsed} s, at most ${longest} s without console output"
