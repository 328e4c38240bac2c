#!/usr/bin/env bash
# End-to-end test of the buzzer: the real emulator under Xvfb plays its
# start-up tune into ALSA's file plugin, and sox measures the first note's
# frequency (within 2 %) and length (within 10 ms) against the shipped
# media/sound.ini. Without any audio device the emulator runs silently: one
# line on standard error at most, nothing on standard output.
set -euo pipefail
emu="$(realpath "$1")"; filesystem="$(realpath "$2")"

source "$(dirname "$0")/xvfb.sh"

fail() { echo "FAIL: $*"; exit 1; }

# Runs the emulator with the ALSA configuration $1 (empty: the machine's)
# until the power key ends it once its start-up tune has had time to play.
run_emu() {
  rm -rf "$work/root"; mkdir -p "$work/root"; cp -r "$filesystem" "$work/root/"
  # A joystick of the machine must not move the sticks of the test.
  printf '[joystick]\ndevice = none\n' >"$work/root/joystick.ini"
  if [ -n "$1" ]; then
    (cd "$work/root" && ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$1" exec "$emu" >"$work/stdout" 2>"$work/stderr") &
  else
    (cd "$work/root" && exec "$emu" >"$work/stdout" 2>"$work/stderr") &
  fi
  emu_pid=$!
  local win="$(find_window)"
  if [ -z "$win" ]; then
    if kill -0 "$emu_pid" 2>/dev/null; then state="still running"; else state="not running"; fi
    echo "emulator ($state) on display $DISPLAY, its standard error:"; cat "$work/stderr"
    fail "the window did not appear"
  fi
  sleep 1.5
  xdotool key --window "$win" backslash >/dev/null 2>&1 || true
  wait_exit
  [ "$status" = 0 ] || fail "power key: exit status $status"
  [ -s "$work/stdout" ] && fail "the emulator printed on standard output"
  return 0
}

# The start-up tune's first note as sound.ini gives it: frequency in Hz
# (440 x 2^((k - 13) / 12) for note k) and length in ms; the note after it
# must be a rest, which marks where the first one ends in the recording.
read -r want_hz want_ms second <<<"$(awk -F= '
  function idx(n,   base, o, i) {
    if (n == "a") return 1; if (n == "ax") return 2; if (n == "b") return 3
    o = substr(n, length(n)); base = substr(n, 1, length(n) - 1)
    split("c cx d dx e f fx g gx a ax b", names, " ")
    for (i = 1; i <= 12; i++) if (names[i] == base) return 4 + 12 * o + i - 1
    return -1
  }
  { gsub(/[ \t\r]/, "") }
  /^\[/ { in_startup = tolower($0) == "[startup]"; next }
  in_startup && $1 != "" && $1 !~ /^;/ && tolower($1) != "volume" {
    if (!first) { first = tolower($1); ms = int($2 / 10) * 10; next }
    print 440 * 2 ^ ((idx(first) - 13) / 12), ms, tolower($1); exit
  }' "$filesystem/koraxt5-QS/media/sound.ini")"
[ "${second:-}" = xx ] || fail "the start-up tune's first note must be followed by a rest (xx) for this test"

# With the file plugin as the default device.
printf 'pcm.!default { type file slave.pcm "null" file "%s" format "raw" }\n' "$work/out.raw" >"$work/asoundrc"
run_emu "$work/asoundrc"
[ -s "$work/out.raw" ] || fail "nothing was played (stderr: $(cat "$work/stderr"))"
raw=(-t raw -r 44100 -e floating-point -b 32 -c 2)
# Frames of the first note: from the first sound to the first run of 20
# silent frames (the rest).
read -r first_frame frames <<<"$(sox "${raw[@]}" "$work/out.raw" -t dat - 2>/dev/null | awk '
  /^;/ { next }
  { f++; quiet = ($2 == 0) }
  start == 0 && !quiet { start = f }
  start && quiet { run++; if (run == 20) { print start - 1, f - 20 - start + 1; exit } next }
  { run = 0 }')"
[ -n "${frames:-}" ] || fail "no note followed by a rest was found in the recording"
got_hz="$(sox "${raw[@]}" "$work/out.raw" -n trim "${first_frame}s" "${frames}s" remix 1 stat 2>&1 \
  | awk '/Rough[ \t]+frequency/ { print $3 }')"
got_ms="$(awk -v n="$frames" 'BEGIN { printf "%.1f", n * 1000 / 44100 }')"
awk -v g="$got_hz" -v w="$want_hz" 'BEGIN { exit !(g >= w * 0.98 && g <= w * 1.02) }' \
  || fail "first note: $got_hz Hz, expected $want_hz Hz"
awk -v g="$got_ms" -v w="$want_ms" 'BEGIN { exit !(g >= w - 10 && g <= w + 10) }' \
  || fail "first note: $got_ms ms, expected $want_ms ms"
[ "$(wc -l <"$work/stderr")" -le 1 ] || fail "more than one line on standard error: $(cat "$work/stderr")"
echo "first note of the start-up tune: $got_hz Hz for $got_ms ms (sound.ini: $want_hz Hz, $want_ms ms)"

# With no audio device at all: silent, harmless, one line at most.
printf 'pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n' >"$work/nocard"
run_emu "$work/nocard"
[ "$(wc -l <"$work/stderr")" -le 1 ] || fail "no device: more than one line on standard error: $(cat "$work/stderr")"
echo "emulator sound: all checks passed"
