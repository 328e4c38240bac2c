#!/usr/bin/env bash
# Instructions per packet built and framed on each chip layer, counted by
# callgrind over 1000 steps of each (build/bench/chips-count).
set -euo pipefail
count="$(realpath "${1:-build/bench/chips-count}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for layer in cyrf a7105 cc2500 nrf24l01 xn297 xn297_enhanced hs6200; do
  valgrind --tool=callgrind --callgrind-out-file="$work/$layer.out" \
    --toggle-collect="count_${layer}()" "$count" >/dev/null 2>"$work/$layer.err"
  total=$(grep -E '^summary:|^totals:' "$work/$layer.out" | head -1 | awk '{print $2}')
  awk -v l="$layer" -v t="$total" 'BEGIN { printf "%-15s %8.0f instructions per packet\n", l, t / 1000 }'
done
