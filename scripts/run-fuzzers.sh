#!/usr/bin/env bash
# Runs every libFuzzer target of the fuzz build for a short, bounded time
# (FUZZ_SECONDS each), as many at once as there are processors (FUZZ_JOBS):
# each fuzzer is one single-threaded process, so they share the machine
# without taking time from each other.
set -euo pipefail
build="$1"
seconds="${FUZZ_SECONDS:-20}"
jobs="${FUZZ_JOBS:-$(nproc)}"
here="$(cd "$(dirname "$0")/.." && pwd)"
shopt -s nullglob
targets=("$build"/fuzz/fuzz-*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets"
  exit 0
fi
work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

# One fuzzer in its own corpus folder; its log is kept only when it fails.
fuzz_one() {
  local t="$1" name corpus seeds
  name="$(basename "$t")"
  corpus="$work/$name"
  mkdir -p "$corpus"
  seeds="$here/fuzz/corpus/${name#fuzz-}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  if "$t" -max_total_time="$seconds" -max_len=4096 -print_final_stats=0 "$corpus" >"$corpus.log" 2>&1; then
    echo "fuzzed $name for ${seconds}s"
    rm -rf "$corpus" "$corpus.log"
  else
    tail -50 "$corpus.log"
    echo "fuzzer $name failed"
    return 1
  fi
}

failed=0
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz_one "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
if [ "$failed" != 0 ]; then
  echo "a fuzzer failed"
  exit 1
fi
echo "fuzzers ran clean"
