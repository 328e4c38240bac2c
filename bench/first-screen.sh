#!/usr/bin/env bash
# When the emulator's first screen is drawn, in ms after the program was
# started, under Xvfb on a copy of the shipped file-system root: RUNS runs
# (default 5) of build/bench/emu-probe, min / median / max.
#   first-screen.sh [PROBE] [RUNS]
set -euo pipefail
probe="$(realpath "${1:-build/bench/emu-probe}")"
runs="${2:-5}"
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
cp -r "$here/share/filesystem" "$work/"
for _ in $(seq "$runs"); do
  (cd "$work" && DISPLAY=":$(cat "$work/display")" TAVROLIN_PROBE=first-screen TAVROLIN_PROBE_T0="$(date +%s%N)" \
    timeout 10 "$probe" 2>&1 >/dev/null | sed -n 's/^first screen \([0-9.]*\) ms$/\1/p') >>"$work/times"
done
sort -n "$work/times" | awk '{ t[NR] = $1 } END {
  printf "first screen of tavrolin-emu: %s / %s / %s ms (min / median / max of %d runs)\n", t[1], t[int((NR + 1) / 2)], t[NR], NR }'
