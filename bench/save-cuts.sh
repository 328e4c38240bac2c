#!/usr/bin/env bash
# Power cuts during saves, the long loop: SIGKILL at random moments while
# the firmware saves the model and tx.ini, N runs (default 2000).
# usage: bench/save-cuts.sh BUILD_DIR [N]
set -euo pipefail
build="$(realpath "$1")"
start=$(date +%s.%N)
TAVROLIN_SAVE_CUTS="${2:-2000}" "$build/tests/tavrolin-tests" \
  --gtest_filter='SaveCutsTest.KilledWhileSavingLeavesTheOldOrTheNewFiles' | grep -E '^\[ +(OK|FAILED) '
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v n="${2:-2000}" 'BEGIN { printf "save cuts: %d runs in %.1f s\n", n, e - s }'
