#!/usr/bin/env bash
# Mixer passes a wall second in the real window, with a CPU hog on the same
# processor (the goal: 200 a second, the 5 ms tick, whatever the load):
#
#   mixer-rate.sh [PROBE] [SECONDS] [MODEL]
#
# build/bench/emu-probe runs under Xvfb on a copy of the shipped root
# (MODEL of models/ made current, if given), pinned to one processor with a
# busy loop beside it; from 6 s after its first screen it counts the passes
# of each second for SECONDS (default 10). Prints min / median / max a
# second and the total against SECONDS x 200.
set -euo pipefail
probe="$(realpath "${1:-build/bench/emu-probe}")"
seconds="${2:-10}"
model="${3:-}"
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
hog=""
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb $hog 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
cp -r "$here/share/filesystem" "$work/"
if [ -n "$model" ]; then
  cp "$here/share/filesystem/koraxt5-QS/models/$model" "$work/filesystem/koraxt5-QS/models/model1.ini"
  echo "current_model=1" >"$work/filesystem/koraxt5-QS/tx.ini"
fi
cpu=$(($(nproc) - 1))
taskset -c "$cpu" sh -c 'while :; do :; done' &
hog=$!
(cd "$work" && DISPLAY=":$(cat "$work/display")" TAVROLIN_PROBE=mixer-rate TAVROLIN_PROBE_SECONDS="$seconds" \
  timeout $((seconds + 30)) taskset -c "$cpu" "$probe" 2>&1 >/dev/null | sed -n 's/^mixer \([0-9]*\)$/\1/p') >"$work/rates"
sort -n "$work/rates" | awk -v s="$seconds" -v m="${model:-as shipped}" '{ r[NR] = $1; t += $1 } END {
  printf "mixer passes a second in tavrolin-emu beside a CPU hog (model %s, %d s): %d / %d / %d (min / median / max), %d in all, goal %d\n",
    m, NR, r[1], r[int((NR + 1) / 2)], r[NR], t, 200 * s }'
