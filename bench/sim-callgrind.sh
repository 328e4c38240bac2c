#!/usr/bin/env bash
# Instructions the headless runner spends per virtual second with each
# shipped model current, against the same model without its protocol
# (protocol None), counted by callgrind over VIRTUAL_SECONDS (default 100)
# after start-up: repeatable where wall-clock speeds are noisy.
#   sim-callgrind.sh [SIM] [VIRTUAL_SECONDS] [MODEL...]
set -euo pipefail
sim="$(realpath "${1:-build/tavrolin-sim}")"
seconds="${2:-100}"
shift $(($# < 2 ? $# : 2))
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
shipped="$here/share/filesystem/koraxt5-QS/models"
models=("$@")
if [ ${#models[@]} -eq 0 ]; then
  for f in "$shipped"/model*.ini; do models+=("$(basename "$f")"); done
fi
printf 'wait %d\n' $((seconds * 1000)) >"$work/script"
count() {  # NAME SOURCE FILTER: instructions of the script's wait alone
  local name="$1"
  mkdir -p "$work/$name"
  cp -r "$here/share/filesystem" "$work/$name/"
  grep -v "$3" "$2" >"$work/$name/filesystem/koraxt5-QS/models/model1.ini" || true
  echo "current_model=1" >"$work/$name/filesystem/koraxt5-QS/tx.ini"
  valgrind --tool=callgrind --callgrind-out-file="$work/$name.out" --toggle-collect='*cmd_wait*' \
    "$sim" --root "$work/$name" "$work/script" >/dev/null 2>&1
  grep -E '^summary:|^totals:' "$work/$name.out" | head -1 | awk '{print $2}' >"$work/$name.total"
}
for m in "${models[@]}"; do
  count "${m%.ini}" "$shipped/$m" '^$' &
  count "${m%.ini}-none" "$shipped/$m" '^protocol=' &
  wait
done
echo "tavrolin-sim, instructions per virtual second (callgrind, $seconds virtual s)"
for m in "${models[@]}"; do
  n="${m%.ini}"
  protocol="$(grep -m1 '^protocol=' "$shipped/$m" | cut -d= -f2 || true)"
  awk -v n="$n" -v p="${protocol:-None}" -v s="$seconds" -v a="$(cat "$work/$n.total")" -v b="$(cat "$work/$n-none.total")" \
    'BEGIN { printf "  %-8s %-9s %10.0f   None %10.0f   None/model %.2f\n", n, p, a / s, b / s, b / a }'
done
