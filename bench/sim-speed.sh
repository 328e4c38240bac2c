#!/usr/bin/env bash
# Speed of the headless runner: virtual seconds per wall second over a
# run of 600 virtual seconds on the shipped file-system root.
set -euo pipefail
sim="$(realpath "$1")"
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$here/share/filesystem" "$work/"
start=$(date +%s.%N)
printf 'wait 600000\n' | "$sim" --root "$work" >/dev/null
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" 'BEGIN { printf "tavrolin-sim: %.0f virtual seconds per wall second\n", 600 / (e - s) }'
