#!/usr/bin/env bash
# Runs one program in a throw-away Linux guest and returns its exit status:
#
#   run-in-guest.sh [--timeout SECONDS] [--env NAME=VALUE]... PROGRAM [ARGS...]
#
# For tests that need kernel devices the host lacks (uinput, evdev). The
# guest is Debian's standard kernel from the cache scripts/guest-kernel.sh
# fills (make deps), booted by QEMU with an initramfs made here of busybox,
# the evdev and uinput modules, PROGRAM and the libraries it links, each at
# its own path. It has no network, no disk and no udev; its /init mounts
# devtmpfs, loads the modules and runs PROGRAM in /tmp. The initramfs is
# the writable root: nothing is mounted over /tmp, where PROGRAM may be. PROGRAM's
# output returns on a serial port of its own (the kernel's console is on
# another, shown when the guest fails), its status on a third.
#
# Exit status: PROGRAM's; 77 (a test's skip) with one line saying why where
# the guest cannot run here; 1 when the guest did not get PROGRAM started or
# finished within the time-out. Nothing is left behind: the temporary
# folder goes and QEMU is ended however this script ends.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
SKIP=77

timeout_s=120
envs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --timeout) timeout_s="$2"; shift 2 ;;
    --env) envs+=("$2"); shift 2 ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { echo "usage: $0 [--timeout S] [--env NAME=VALUE]... PROGRAM [ARGS...]" >&2; exit 2; }
program="$(realpath "$1")"
shift

skip() {
  echo "guest: skipped, $*"
  exit $SKIP
}

qemu="$(command -v qemu-system-x86_64 || true)"
[ -n "$qemu" ] || skip "qemu-system-x86_64 is not installed (make deps installs qemu-system-x86)"
busybox="$(command -v busybox || true)"
[ -n "$busybox" ] || skip "busybox is not installed (make deps installs busybox-static)"
kernel_dir="$(bash "$here/../../scripts/guest-kernel.sh" --dir)"
kernel="$kernel_dir/vmlinux"
[ -f "$kernel" ] || kernel="$kernel_dir/vmlinuz"
[ -f "$kernel_dir/release" ] && [ -f "$kernel" ] ||
  skip "no guest kernel in $kernel_dir (make deps fetches it with apt-get download)"
[ -x "$program" ] || { echo "guest: $program is not a program" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/tavrolin-guest.XXXXXX")"
qemu_pid=""
cleanup() {
  if [ -n "$qemu_pid" ]; then
    # timeout(1) hands the signal on to QEMU.
    kill -TERM "$qemu_pid" 2>/dev/null || true
    wait "$qemu_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' INT TERM

# ------------------------------------------------------------ initramfs
root="$work/root"
mkdir -p "$root"/{bin,dev,proc,sys,tmp,modules}
# A file at its own path, unless one is there (never written through a
# link, which may point out of the tree).
add_file() {
  [ -e "$root$1" ] || [ -L "$root$1" ] && return 0
  mkdir -p "$root$(dirname "$1")"
  cp -L "$1" "$root$1"
}
# A program and the shared libraries it loads.
add_with_libraries() {
  local lib
  add_file "$1"
  for lib in $(ldd "$1" 2>/dev/null | grep -o '/[^ ]*' || true); do
    add_file "$lib"
  done
}
add_with_libraries "$busybox"
add_with_libraries "$program"
cp "$kernel_dir"/evdev.ko "$kernel_dir"/uinput.ko "$root/modules/"

# Single quotes for the guest's shell.
quote() { printf "'%s'" "${1//\'/\'\\\'\'}"; }
command_line="$(quote "$program")"
for a in "$@"; do command_line+=" $(quote "$a")"; done
exports=""
for e in "${envs[@]}"; do exports+="export $(quote "$e")"$'\n'; done

cat >"$root/init" <<EOF
#!$busybox sh
bb=$busybox
\$bb mount -t devtmpfs dev /dev
\$bb mount -t proc proc /proc
\$bb mount -t sysfs sys /sys
\$bb --install -s /bin
for port in /dev/ttyS1 /dev/ttyS2; do \$bb stty -onlcr <\$port; done
# The status port: 'started', then 'exit N'.
if \$bb grep -qw tavrolin.probe /proc/cmdline; then
  echo started >/dev/ttyS2
  echo 'exit 0' >/dev/ttyS2
  \$bb poweroff -f
fi
\$bb insmod /modules/evdev.ko
\$bb insmod /modules/uinput.ko
export PATH=/bin HOME=/tmp TMPDIR=/tmp TERM=dumb
$exports
cd /tmp
echo started >/dev/ttyS2
$command_line >/dev/ttyS1 2>&1 </dev/null
status=\$?
# Each port drains when it is closed, before the power goes.
echo "exit \$status" >/dev/ttyS2
\$bb sync
\$bb poweroff -f
EOF
chmod +x "$root/init"
# Uncompressed: software emulation would take longer to inflate it.
(cd "$root" && find . | "$busybox" cpio -o -H newc >"$work/initramfs.cpio" 2>/dev/null)

# ----------------------------------------------------------------- boot
# boot SECONDS ACCEL [KERNEL ARGS]: runs the guest to its power-off, at
# most SECONDS, in the background so that the traps can end it.
boot() {
  local seconds="$1" accel="$2" cpu=max
  shift 2
  [ "$accel" = kvm ] && cpu=host
  rm -f "$work"/{console,output,status}
  timeout -k 2 "$seconds" "$qemu" -M pc -accel "$accel" -cpu "$cpu" -smp 2 -m 256 \
    -nodefaults -no-user-config -display none -nic none -no-reboot \
    -kernel "$kernel" -initrd "$work/initramfs.cpio" \
    -append "console=ttyS0 panic=-1 quiet rdinit=/init $*" \
    -serial "file:$work/console" -serial "file:$work/output" -serial "file:$work/status" \
    >"$work/qemu.log" 2>&1 &
  qemu_pid=$!
  local rc=0
  wait "$qemu_pid" || rc=$?
  qemu_pid=""
  return $rc
}

# KVM hangs with a stock kernel on some hosts that offer /dev/kvm: it is
# used only where a short probe boot finishes, and the verdict is kept.
accel=tcg
if [ -r /dev/kvm ] && [ -w /dev/kvm ]; then
  verdict="$kernel_dir/kvm-$(uname -r)"
  if [ ! -f "$verdict" ]; then
    answer=no
    boot 5 kvm tavrolin.probe >/dev/null 2>&1 && grep -qx 'exit 0' "$work/status" 2>/dev/null && answer=yes
    echo "$answer" >"$verdict.$$" 2>/dev/null && mv "$verdict.$$" "$verdict" 2>/dev/null || true
  fi
  [ "$(cat "$verdict" 2>/dev/null)" = yes ] && accel=kvm
fi

rc=0
boot "$timeout_s" "$accel" || rc=$?
[ -f "$work/output" ] && cat "$work/output"
status="$(sed -n 's/^exit \([0-9]*\)$/\1/p' "$work/status" 2>/dev/null || true)"
if [ -n "$status" ]; then
  exit "$status"
fi
started=no
grep -qx started "$work/status" 2>/dev/null && started=yes
if [ $started = no ] && [ $rc -ne 0 ] && [ $rc -ne 124 ] && [ $rc -ne 137 ]; then
  # QEMU gave up by itself before the guest ran anything.
  skip "qemu-system-x86_64 cannot run a guest here: $(head -1 "$work/qemu.log" 2>/dev/null)"
fi
if [ $started = yes ]; then
  echo "guest: $(basename "$program") did not finish within ${timeout_s}s (qemu status $rc)"
else
  echo "guest: the guest did not start $(basename "$program") within ${timeout_s}s (qemu status $rc)"
fi
echo "guest: the kernel's last words:"
tail -20 "$work/console" 2>/dev/null || true
exit 1
