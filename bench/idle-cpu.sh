#!/usr/bin/env bash
# Idle CPU of the real emulator under Xvfb, with the main page of the shipped
# default model on screen and nothing pressed, measured side by side with the
# machine's floor (bench/idle_floor.cpp: a bare process woken 200 times a
# second by a timer signal) over SECONDS (default 20). Prints both and the
# ratio. FLOOR defaults to bench/idle-floor beside the emulator.
set -euo pipefail
emu="$(realpath "$1")"; seconds="${2:-20}"
floor="$(realpath "${3:-$(dirname "$emu")/bench/idle-floor}")"
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
emu_pid=""; floor_pid=""
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=":$(cat "$work/display")"
trap 'kill $emu_pid $floor_pid $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
cp -r "$here/share/filesystem" "$work/"
(cd "$work" && DISPLAY="$display" exec "$emu" >/dev/null 2>&1) &
emu_pid=$!
"$floor" &
floor_pid=$!
# Past the welcome page: the main page is on screen.
sleep 6
# Nanoseconds on a processor, all threads (schedstat is finer than the
# clock ticks of /proc/PID/stat).
cpu() { cat /proc/"$1"/task/*/schedstat | awk '{ t += $1 } END { printf "%d", t }'; }
e0=$(cpu "$emu_pid"); f0=$(cpu "$floor_pid")
sleep "$seconds"
e1=$(cpu "$emu_pid"); f1=$(cpu "$floor_pid")
awk -v e=$((e1 - e0)) -v f=$((f1 - f0)) -v s="$seconds" 'BEGIN {
  printf "idle CPU of tavrolin-emu (main page): %.3f %% of a core over %d s\n", 100 * e / 1e9 / s, s
  printf "idle CPU of the floor (200 timer wake-ups/s): %.3f %% of a core\n", 100 * f / 1e9 / s
  if (f > 0) printf "ratio: %.2f\n", e / f; else print "ratio: floor too small to measure"
}'
