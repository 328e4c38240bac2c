#!/usr/bin/env bash
# Speed of the headless runner in virtual seconds per wall second, with
# each shipped model current, side by side with the same model without its
# protocol (protocol None, the floor of the comparison):
#
#   sim-speed.sh SIM [RUNS] [VIRTUAL_SECONDS] [MODEL...]
#
# Each run boots the runner on a copy of the shipped file-system root and
# waits VIRTUAL_SECONDS (default 600); the runs go round robin (RUNS each,
# default 5) so that the machine's noise falls on every model alike. Prints
# min/median/max per model and the ratio of its median to that of its
# protocol None copy. MODEL is a file name of models/ (default: every
# shipped model).
set -euo pipefail
sim="$(realpath "$1")"
runs="${2:-5}"
seconds="${3:-600}"
shift $(($# < 3 ? $# : 3))
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
shipped="$here/share/filesystem/koraxt5-QS/models"
models=("$@")
if [ ${#models[@]} -eq 0 ]; then
  for f in "$shipped"/model*.ini; do models+=("$(basename "$f")"); done
fi

# A root per case, the model copied over model1 and current: NAME as
# shipped, NAME-none without its protocol line.
cases=()
make_root() {
  local name="$1" source="$2" filter="$3"
  mkdir -p "$work/$name"
  cp -r "$here/share/filesystem" "$work/$name/"
  grep -v "$filter" "$source" >"$work/$name/filesystem/koraxt5-QS/models/model1.ini" || true
  echo "current_model=1" >"$work/$name/filesystem/koraxt5-QS/tx.ini"
  cases+=("$name")
}
for m in "${models[@]}"; do
  make_root "${m%.ini}" "$shipped/$m" '^$'
  make_root "${m%.ini}-none" "$shipped/$m" '^protocol='
done

for _ in $(seq "$runs"); do
  for c in "${cases[@]}"; do
    start=$(date +%s%N)
    printf 'wait %d\n' $((seconds * 1000)) | "$sim" --root "$work/$c" >/dev/null
    end=$(date +%s%N)
    echo "$c $(awk -v s="$seconds" -v ns=$((end - start)) 'BEGIN { printf "%.0f", s / (ns / 1e9) }')" >>"$work/speeds"
  done
done

echo "tavrolin-sim, virtual seconds per wall second over $seconds virtual s ($runs runs each): min / median / max"
median_of() {
  awk -v c="$1" '$1 == c { print $2 }' "$work/speeds" | sort -n >"$work/one"
  n=$(wc -l <"$work/one")
  echo "$(head -1 "$work/one") $(sed -n "$(((n + 1) / 2))p" "$work/one") $(tail -1 "$work/one")"
}
for m in "${models[@]}"; do
  name="${m%.ini}"
  read -r min median max <<<"$(median_of "$name")"
  read -r nmin nmedian nmax <<<"$(median_of "$name-none")"
  protocol="$(grep -m1 '^protocol=' "$shipped/$m" | cut -d= -f2 || true)"
  awk -v c="$name" -v p="${protocol:-None}" -v a="$min" -v m="$median" -v b="$max" \
    -v na="$nmin" -v nm="$nmedian" -v nb="$nmax" \
    'BEGIN { printf "  %-8s %-9s %6d %6d %6d   None %6d %6d %6d   %.2fx\n", c, p, a, m, b, na, nm, nb, m / nm }'
done
