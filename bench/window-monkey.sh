#!/usr/bin/env bash
# The real window under random keys: tavrolin-emu under Xvfb gets random
# xdotool keys (navigation, stick, trim and switch keys, long presses;
# never the power key) for SECONDS (default 600), then must still be
# running, and its idle CPU over 20 s must be back where it was before
# the keys (at most 1.5 times that, plus 0.5 % of a core for noise).
# usage: bench/window-monkey.sh TAVROLIN_EMU [SECONDS] [SEED]
set -euo pipefail
emu="$(realpath "$1")"; seconds="${2:-600}"; RANDOM="${3:-1}"
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
emu_pid=""
trap '[ -n "$emu_pid" ] && kill $emu_pid 2>/dev/null; kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
sleep 1
cp -r "$here/share/filesystem" "$work/"
(cd "$work" && exec "$emu" >"$work/stdout" 2>"$work/stderr") &
emu_pid=$!
win=""
for _ in $(seq 300); do
  win="$(xdotool search --class FLTK 2>/dev/null | head -1 || true)"
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "window-monkey: the window did not appear"; exit 1; }
sleep 2

hz=$(getconf CLK_TCK)
cpu() { awk '{print $14+$15}' "/proc/$emu_pid/stat"; }
idle_percent() {
  local a b; a=$(cpu); sleep 20; b=$(cpu)
  awk -v t=$((b - a)) -v hz="$hz" 'BEGIN { printf "%.2f", 100 * t / hz / 20 }'
}
before=$(idle_percent)

keys=(Return Escape Left Right Up Down Return Escape Up Down q a w s e d r f o l p semicolon t g y h u j i k x v c z b n m comma)
presses=0
end=$((SECONDS + seconds))
while [ $SECONDS -lt $end ]; do
  kill -0 "$emu_pid" 2>/dev/null || { echo "window-monkey: the emulator died after $presses keys"; cat "$work/stderr"; exit 1; }
  k=${keys[RANDOM % ${#keys[@]}]}
  if [ $((RANDOM % 10)) -eq 0 ]; then
    # A long press.
    xdotool keydown --window "$win" "$k" 2>/dev/null; sleep "1.$((RANDOM % 10))"
    xdotool keyup --window "$win" "$k" 2>/dev/null
  else
    xdotool key --window "$win" "$k" 2>/dev/null
  fi
  presses=$((presses + 1))
  sleep "0.0$((RANDOM % 10))"
done
sleep 2
kill -0 "$emu_pid" 2>/dev/null || { echo "window-monkey: the emulator died at the end"; cat "$work/stderr"; exit 1; }
after=$(idle_percent)
echo "window-monkey: $presses keys in $seconds s; idle CPU $before % of a core before, $after % after"
awk -v b="$before" -v a="$after" 'BEGIN { exit !(a <= 1.5 * b + 0.5) }' ||
  { echo "window-monkey: the idle CPU did not come back"; exit 1; }
