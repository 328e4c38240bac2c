#!/usr/bin/env bash
# End-to-end test of the real emulator window under Xvfb, driven by xdotool:
# stick keys change the input fields, the screen image of the main menu
# (opened with Return) matches what the headless runner draws and what the
# screenshot key writes, the power key ends the program with status 0, the
# close box's choice dialog answers "Exit" (nothing written) and
# "Save & Exit", and SIGTERM saves like the power key.
set -euo pipefail
emu="$(realpath "$1")"; sim="$(realpath "$2")"; x11close="$(realpath "$3")"; filesystem="$(realpath "$4")"

source "$(dirname "$0")/xvfb.sh"

fail() { echo "FAIL: $*"; exit 1; }

start_emu() {
  rm -rf "$work/root"; mkdir -p "$work/root"; cp -r "$filesystem" "$work/root/"
  # A joystick of the machine must not move the sticks of the test.
  printf '[joystick]\ndevice = none\n' >"$work/root/joystick.ini"
  (cd "$work/root" && exec "$emu" >"$work/stdout" 2>"$work/stderr") &
  emu_pid=$!
  win="$(find_window)"
  if [ -z "$win" ]; then
    if kill -0 "$emu_pid" 2>/dev/null; then state="still running"; else state="not running"; fi
    echo "emulator ($state) on display $DISPLAY, its standard error:"; cat "$work/stderr"
    fail "the window did not appear"
  fi
  sleep 0.5
}

shot() { import -window "$win" -crop "$2" +repage "$work/$1.png"; }
same() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true)" = "0" ]; }

# The RIGHT_V field (input 3) and the whole screen image.
field="60x15+378+45"

start_emu
shot field0 "$field"
xdotool key --window "$win" e e e
sleep 0.5
shot field1 "$field"
same field0 field1 && fail "pressing e did not change the RIGHT_V field"
xdotool key --window "$win" d d d
sleep 0.5
shot field2 "$field"
same field0 field2 || fail "pressing d three times did not bring RIGHT_V back"

# A trim click (Shift+e, TRIMRV+) moves the elevator channel (Ch3) once:
# the key's release must reach the window, or the held trim would repeat.
ch3="50x15+338+316"
shot ch3_0 "$ch3"
xdotool key --window "$win" shift+e
sleep 1
shot ch3_1 "$ch3"
same ch3_0 ch3_1 && fail "a trim click did not change Ch3"
sleep 1
shot ch3_2 "$ch3"
same ch3_1 ch3_2 || fail "the trim kept moving after its key was released"

# The screen image equals the headless runner's picture, when it has one:
# past the welcome page, Return opens the main menu in both.
sleep 2
xdotool key --window "$win" Return
sleep 1
shot screen "288x216+0+72"
if printf 'wait 4000\nkey Return\nwait 1000\npng %s\n' "$work/sim.png" | "$sim" --root "$work/root" >/dev/null 2>&1; then
  convert "$work/sim.png" "$work/sim-rgb.png"
  same screen sim-rgb || fail "the window's screen differs from tavrolin-sim's"
  # The screenshot key writes that same PNG, numbered, beside the root.
  xdotool key --window "$win" F12
  for _ in $(seq 50); do [ -s "$work/root/screenshot-0001.png" ] && break; sleep 0.1; done
  cmp -s "$work/root/screenshot-0001.png" "$work/sim.png" || fail "the screenshot key's PNG differs from tavrolin-sim's"
  xdotool key --window "$win" F12
  for _ in $(seq 50); do [ -s "$work/root/screenshot-0002.png" ] && break; sleep 0.1; done
  [ -s "$work/root/screenshot-0002.png" ] || fail "a second screenshot was not numbered 0002"
  [ -z "$(find "$work/root/filesystem" -name 'screenshot-*')" ] || fail "a screenshot was written inside the root"
fi
xdotool key --window "$win" Escape
sleep 0.5
shot main "288x216+0+72"
same screen main && fail "Escape did not leave the menu"

xdotool key --window "$win" backslash >/dev/null 2>&1 || true
wait_exit
[ "$status" = 0 ] || fail "power key: exit status $status"
[ -s "$work/stdout" ] && fail "the emulator printed on standard output"

# Asks the window to close and answers the choice dialog with KEY.
close_and_answer() {
  local main_win="$win" dialog=""
  "$x11close" "$main_win"
  for _ in $(seq 50); do
    dialog="$(xdotool search --onlyvisible --class FLTK 2>/dev/null | grep -vx "$main_win" | head -1 || true)"
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || fail "the close box showed no choice dialog"
  sleep 0.3
  # The dialog is gone before the key's release arrives: xdotool complains.
  xdotool key --window "$dialog" "$1" >/dev/null 2>&1 || true
  wait_exit
}

# Escape answers "Exit": nothing is saved, though a trim click changed the
# model.
start_emu
before="$(cd "$work/root" && find . -type f -exec md5sum {} + | sort)"
xdotool key --window "$win" shift+e
sleep 0.5
close_and_answer Escape
[ "$status" = 0 ] || fail "close box, Exit: exit status $status"
after="$(cd "$work/root" && find . -type f -exec md5sum {} + | sort)"
[ "$before" = "$after" ] || fail "\"Exit\" changed files"

# Return answers "Save & Exit": the changed model is saved, nothing else.
start_emu
model="$work/root/filesystem/koraxt5-QS/models/model1.ini"
before="$(md5sum <"$model")"
others="$(cd "$work/root" && find . -type f ! -name model1.ini -exec md5sum {} + | sort)"
xdotool key --window "$win" shift+e
sleep 0.5
close_and_answer Return
[ "$status" = 0 ] || fail "close box, Save & Exit: exit status $status"
[ "$before" != "$(md5sum <"$model")" ] || fail "\"Save & Exit\" did not save the changed model"
[ "$others" = "$(cd "$work/root" && find . -type f ! -name model1.ini -exec md5sum {} + | sort)" ] \
  || fail "\"Save & Exit\" wrote a file that had not changed"
# SIGTERM (as Ctrl+C) ends the emulator as the power key does: the changed
# model is saved and the status is 0.
start_emu
before="$(md5sum <"$model")"
xdotool key --window "$win" shift+e
sleep 0.5
kill -TERM "$emu_pid"
wait_exit
[ "$status" = 0 ] || fail "SIGTERM: exit status $status"
[ "$before" != "$(md5sum <"$model")" ] || fail "SIGTERM did not save the changed model"
echo "emulator window: all checks passed"
