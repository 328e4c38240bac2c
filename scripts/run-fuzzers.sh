#!/usr/bin/env bash
# Runs every libFuzzer target of the fuzz build for a short, bounded time.
set -euo pipefail
build="$1"
seconds="${FUZZ_SECONDS:-20}"
here="$(cd "$(dirname "$0")/.." && pwd)"
shopt -s nullglob
targets=("$build"/fuzz/fuzz-*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets"
  exit 0
fi
for t in "${targets[@]}"; do
  name="$(basename "$t")"
  corpus="$(mktemp -d)"
  seeds="$here/fuzz/corpus/${name#fuzz-}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  echo "fuzzing $name for ${seconds}s"
  "$t" -max_total_time="$seconds" -max_len=4096 -print_final_stats=0 "$corpus" >"$corpus.log" 2>&1 || {
    tail -50 "$corpus.log"; echo "fuzzer $name failed"; exit 1; }
  rm -rf "$corpus" "$corpus.log"
done
echo "fuzzers ran clean"
