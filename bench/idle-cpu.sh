#!/usr/bin/env bash
# Idle CPU of the real emulator under Xvfb with a model current and nothing
# pressed, side by side with the machine's floor (bench/idle_floor.cpp: a
# bare process woken 200 times a second by a timer signal):
#
#   idle-cpu.sh EMU [MODEL] [SECONDS] [RUNS] [FLOOR]
#
# MODEL is a file of the shipped models/ made current (default: the shipped
# set-up as it is). Each run starts the emulator and the floor, waits 6 s
# (past the welcome page: the main page is on screen), then measures both
# over the next SECONDS (default 20); RUNS runs (default 1) give min /
# median / max of the ratio, with the wake-ups a second of both (the times
# their threads were put on a processor), which say how much of the ratio
# is the number of wake-ups rather than the work done at each. FLOOR
# defaults to bench/idle-floor beside the emulator.
set -euo pipefail
emu="$(realpath "$1")"
model="${2:-}"
seconds="${3:-20}"
runs="${4:-1}"
floor="$(realpath "${5:-$(dirname "$emu")/bench/idle-floor}")"
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
emu_pid=""; floor_pid=""
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=":$(cat "$work/display")"
trap 'kill $emu_pid $floor_pid $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
settle=6
# Nanoseconds on a processor, all threads (schedstat is finer than the
# clock ticks of /proc/PID/stat).
cpu() { cat /proc/"$1"/task/*/schedstat | awk '{ t += $1 } END { printf "%d", t }'; }
# Times a thread was put on a processor, all threads: the wake-ups.
wakes() { cat /proc/"$1"/task/*/schedstat | awk '{ n += $3 } END { printf "%d", n }'; }
for run in $(seq "$runs"); do
  rm -rf "$work/filesystem"
  cp -r "$here/share/filesystem" "$work/"
  if [ -n "$model" ]; then
    cp "$here/share/filesystem/koraxt5-QS/models/$model" "$work/filesystem/koraxt5-QS/models/model1.ini"
    echo "current_model=1" >"$work/filesystem/koraxt5-QS/tx.ini"
  fi
  (cd "$work" && DISPLAY="$display" exec "$emu" >/dev/null 2>&1) &
  emu_pid=$!
  "$floor" &
  floor_pid=$!
  sleep "$settle"
  e0=$(cpu "$emu_pid"); f0=$(cpu "$floor_pid"); ew0=$(wakes "$emu_pid"); fw0=$(wakes "$floor_pid")
  sleep "$seconds"
  e1=$(cpu "$emu_pid"); f1=$(cpu "$floor_pid"); ew1=$(wakes "$emu_pid"); fw1=$(wakes "$floor_pid")
  kill "$emu_pid" "$floor_pid" 2>/dev/null || true
  wait "$emu_pid" "$floor_pid" 2>/dev/null || true
  emu_pid=""; floor_pid=""
  echo "$((e1 - e0)) $((f1 - f0)) $((ew1 - ew0)) $((fw1 - fw0))" >>"$work/runs"
done
sort -n -k3 <(awk '{ printf "%d %d %.4f %d %d\n", $1, $2, ($2 > 0 ? $1 / $2 : 0), $3, $4 }' "$work/runs") >"$work/sorted"
awk -v s="$seconds" -v settle="$settle" -v m="${model:-as shipped}" '{ r[NR] = $3; e[NR] = $1; f[NR] = $2; ew[NR] = $4; fw[NR] = $5 }
END {
  mid = int((NR + 1) / 2)
  printf "idle CPU of tavrolin-emu, model %s, main page, %d s to %d s after start, %d run(s)\n", m, settle, settle + s, NR
  printf "  emulator %.3f %%, floor (200 wake-ups/s) %.3f %% of a core (median run)\n", 100 * e[mid] / 1e9 / s, 100 * f[mid] / 1e9 / s
  printf "  ratio: %.2f / %.2f / %.2f (min / median / max)\n", r[1], r[mid], r[NR]
  printf "  wake-ups a second: emulator %.0f (all threads), floor %.0f (median run)\n", ew[mid] / s, fw[mid] / s
}' "$work/sorted"
