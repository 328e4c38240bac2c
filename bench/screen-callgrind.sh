#!/usr/bin/env bash
# Instructions of a full repaint of the shipped main page and of an idle
# refresh, counted by callgrind (build/bench/screen-count) on a copy of the
# shipped file-system root; MODEL (a file of models/) is made current first.
#   screen-callgrind.sh [SCREEN_COUNT] [MODEL]
set -euo pipefail
count="$(realpath "${1:-build/bench/screen-count}")"
model="${2:-}"
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$here/share/filesystem" "$work/"
if [ -n "$model" ]; then
  cp "$here/share/filesystem/koraxt5-QS/models/$model" "$work/filesystem/koraxt5-QS/models/model1.ini"
  echo "current_model=1" >"$work/filesystem/koraxt5-QS/tx.ini"
fi
for what in full_repaint:100 idle_refresh:1000; do
  name="${what%%:*}" times="${what##*:}"
  (cd "$work" && valgrind --tool=callgrind --callgrind-out-file="$work/$name.out" \
    --toggle-collect="count_${name}()" "$count" >/dev/null 2>"$work/$name.err")
  total=$(grep -E '^summary:|^totals:' "$work/$name.out" | head -1 | awk '{print $2}')
  awk -v n="${name/_/ }" -v t="$total" -v k="$times" 'BEGIN { printf "%-13s %10.0f instructions\n", n, t / k }'
done
