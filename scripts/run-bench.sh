#!/usr/bin/env bash
# Runs the benchmarks and the timer probes (not pass/fail).
set -euo pipefail
build="$1"
[ -x "$build/bench/tavrolin-bench" ] && "$build/bench/tavrolin-bench"
[ -x "$build/bench/gui-window-bench" ] && command -v Xvfb >/dev/null &&
  bash "$(dirname "$0")/../bench/gui-window.sh" "$build/bench/gui-window-bench"
[ -x "$build/bench/tick-probe" ] && "$build/bench/tick-probe" 10
[ -x "$build/tavrolin-emu" ] && bash "$(dirname "$0")/../bench/idle-cpu.sh" "$build/tavrolin-emu"
bash "$(dirname "$0")/../bench/sim-speed.sh" "$build/tavrolin-sim"
if command -v valgrind >/dev/null && [ -x "$build/bench/chips-count" ]; then
  bash "$(dirname "$0")/../bench/chips-callgrind.sh" "$build/bench/chips-count"
fi
