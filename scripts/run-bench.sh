#!/usr/bin/env bash
# Runs the benchmarks and the timer probes (not pass/fail).
set -euo pipefail
build="$1"
[ -x "$build/bench/tavrolin-bench" ] && "$build/bench/tavrolin-bench"
[ -x "$build/bench/gui-window-bench" ] && command -v Xvfb >/dev/null &&
  bash "$(dirname "$0")/../bench/gui-window.sh" "$build/bench/gui-window-bench"
[ -x "$build/bench/tick-probe" ] && "$build/bench/tick-probe" 10
[ -x "$build/tavrolin-emu" ] && for m in model1.ini model2.ini model3.ini; do
  bash "$(dirname "$0")/../bench/idle-cpu.sh" "$build/tavrolin-emu" "$m" 20 5
done
[ -x "$build/bench/emu-probe" ] && bash "$(dirname "$0")/../bench/first-screen.sh" "$build/bench/emu-probe" 5
[ -x "$build/bench/screen-count" ] && command -v valgrind >/dev/null &&
  bash "$(dirname "$0")/../bench/screen-callgrind.sh" "$build/bench/screen-count"
bash "$(dirname "$0")/../bench/sim-speed.sh" "$build/tavrolin-sim" 5 3600
if command -v valgrind >/dev/null && [ -x "$build/bench/chips-count" ]; then
  bash "$(dirname "$0")/../bench/chips-callgrind.sh" "$build/bench/chips-count"
fi
bash "$(dirname "$0")/../bench/save-cuts.sh" "$build"
bash "$(dirname "$0")/../bench/soak.sh" "$build/tavrolin-sim"
bash "$(dirname "$0")/../bench/monkey.sh" "$build"
