#!/usr/bin/env bash
# Idle CPU of the real emulator under Xvfb: processor time used over
# SECONDS (default 20) with the window open and nothing pressed.
set -euo pipefail
emu="$(realpath "$1")"; seconds="${2:-20}"
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=":$(cat "$work/display")"
trap 'kill $emu_pid $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
cp -r "$here/share/filesystem" "$work/"
(cd "$work" && DISPLAY="$display" exec "$emu" >/dev/null 2>&1) &
emu_pid=$!
sleep 3
hz=$(getconf CLK_TCK)
a=$(awk '{print $14+$15}' /proc/$emu_pid/stat)
sleep "$seconds"
b=$(awk '{print $14+$15}' /proc/$emu_pid/stat)
awk -v t=$((b - a)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "idle CPU of tavrolin-emu: %.2f %% of a core over %d s\n", 100 * t / hz / s, s }'
