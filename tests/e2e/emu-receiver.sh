#!/usr/bin/env bash
# End-to-end test of the virtual receiver in the real emulator window under
# Xvfb, driven by xdotool: with a Bayang model, F9 shows the receiver's
# servo fields below the screen; the elevator's field (R2) follows the
# right stick up and back while the aileron's (R1) stays; F9 hides them
# again; switched off and on twenty times in flight the receiver comes back
# with the same outputs, and the power key still ends the program cleanly;
# with a Hubsan4 model Shift+F9 goes through its two kinds of receiver.
# The fields are read as screenshots: each is compared with itself earlier
# or with another field (the same number draws the same pixels).
set -euo pipefail
emu="$(realpath "$1")"; filesystem="$(realpath "$2")"

source "$(dirname "$0")/xvfb.sh"

fail() { echo "FAIL: $*"; echo "emulator's standard error:"; cat "$work/stderr" 2>/dev/null || true; exit 1; }
# Without a window manager xdotool complains of the input focus at every
# key; what it says goes to a file, its status still counts.
key() { xdotool key --window "$win" "$@" 2>>"$work/xdotool"; }

# Model 1 flies Bayang, its sticks straight to Ch1..Ch4 (AETR, as the
# protocol sends them): a packet every 2250 ms here (its timer units read as
# ms), the receiver bound before (F9's "on") takes the first data packet.
mkdir -p "$work/root"; cp -r "$filesystem" "$work/root/"
printf '[joystick]\ndevice = none\n' >"$work/root/joystick.ini"
cat >"$work/root/filesystem/koraxt5-QS/models/model1.ini" <<'EOF'
name=Receiver check
mixermode=Advanced
type=multi
[radio]
protocol=Bayang
num_channels=4
tx_power=150mW

[channel1]
template=simple
[mixer]
src=AIL
dest=Ch1

[channel2]
template=simple
[mixer]
src=ELE
dest=Ch2

[channel3]
template=simple
[mixer]
src=THR
dest=Ch3

[channel4]
template=simple
[mixer]
src=RUD
dest=Ch4
EOF

(cd "$work/root" && exec "$emu" >"$work/stdout" 2>"$work/stderr") &
emu_pid=$!
win="$(find_window)"
[ -n "$win" ] || fail "the window did not appear"
sleep 0.5

shot() { import -window "$win" -crop "$2" +repage "$work/$1.png"; }
same() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true)" = "0" ]; }
# Servo field N (1..12): 34x15 boxes, four a row, below the screen image.
field() { local i=$(($1 - 1)); echo "34x15+$((24 + 72 * (i % 4)))+$((300 + 20 * (i / 4)))"; }
row="288x58+0+298"
# Retries CHECK (a shell function taking its shots) for up to 30 s: the
# receiver hears a packet every 2.25 s (the first some 8 s after start) and
# the window shows it within 0.1 s, so this waits for the air, never for
# luck.
eventually() {
  local what="$1"; shift
  for _ in $(seq 150); do
    "$@" && return 0
    sleep 0.2
  done
  fail "$what"
}
lines() { grep -c "^tavrolin-emu: receiver $1\$" "$work/stderr" || true; }

shot hidden "$row"
key F9
# Numbers came: the elevator (centred) and the throttle (at its low end)
# draw differently, where before the first packet both show "-".
numbers() { shot r2 "$(field 2)"; shot r3 "$(field 3)"; ! same r2 r3; }
eventually "the servo fields showed no outputs after F9" numbers
[ "$(lines on)" = 1 ] || fail "F9 did not report the receiver on"
shot r1_rest "$(field 1)"
shot r2_rest "$(field 2)"

key e e e
moved() { shot r2 "$(field 2)"; ! same r2 r2_rest; }
eventually "the elevator's servo did not follow the stick" moved
# A packet may have gone out between two of the presses: the field is where
# the stick is once it stays the same over a packet's time.
settled() { shot r2_up "$(field 2)"; sleep 2.5; shot r2 "$(field 2)"; same r2 r2_up; }
eventually "the elevator's servo did not settle" settled
shot r1 "$(field 1)"
same r1 r1_rest || fail "the aileron's servo moved with the elevator stick"
key d d d
back() { shot r2 "$(field 2)"; same r2 r2_rest; }
eventually "the elevator's servo did not come back with the stick" back

key F9
hidden() { shot now "$row"; same now hidden; }
eventually "F9 did not hide the servo fields" hidden
[ "$(lines off)" = 1 ] || fail "F9 did not report the receiver off"

# Twenty quick toggles in flight, the stick up meanwhile, then on once more:
# the receiver shows the stick where it is, and follows it back.
key e e e
for _ in $(seq 10); do key F9 F9; done
key F9
toggled() { [ "$(lines on)" = 12 ]; }
eventually "the toggles did not end with the receiver on" toggled
[ "$(lines off)" = 11 ] || fail "toggles: $(lines off) times off, expected 11"
up() { shot r2 "$(field 2)"; same r2 r2_up; }
eventually "after the toggles the elevator's servo is not where the stick is" up
shot r1 "$(field 1)"
same r1 r1_rest || fail "the aileron's servo changed over the toggles"
key d d d
eventually "after the toggles the elevator's servo did not follow the stick back" back

kill -0 "$emu_pid" 2>/dev/null || fail "the emulator ended"
key backslash || true
wait_exit
[ "$status" = 0 ] || fail "power key: exit status $status"
[ -s "$work/stdout" ] && fail "the emulator printed on standard output"

# Hubsan4 is served by two kinds of receiver: Shift+F9 turns on the kind
# after the one that is on (from off: the second, after the last: the
# first), F9 turns the receiver off and on as the first kind; the fields
# show while any kind is on.
sed -i 's/^protocol=Bayang$/protocol=Hubsan4/' "$work/root/filesystem/koraxt5-QS/models/model1.ini"
(cd "$work/root" && exec "$emu" >"$work/stdout" 2>"$work/stderr") &
emu_pid=$!
win="$(find_window)"
[ -n "$win" ] || fail "the window did not appear (Hubsan4)"
sleep 0.5
key shift+F9 shift+F9 shift+F9 F9 F9
said() { [ "$(grep '^tavrolin-emu: receiver' "$work/stderr" | tr '\n' '/')" = "$1" ]; }
expected="tavrolin-emu: receiver on, kind 2 of 2/tavrolin-emu: receiver on, kind 1 of 2/"
expected+="tavrolin-emu: receiver on, kind 2 of 2/tavrolin-emu: receiver off/tavrolin-emu: receiver on, kind 1 of 2/"
eventually "Shift+F9 and F9 did not go through the receiver kinds in turn" said "$expected"
shown() { shot now "$row"; ! same now hidden; }
eventually "the servo fields are hidden with a receiver on" shown
key backslash || true
wait_exit
[ "$status" = 0 ] || fail "power key (Hubsan4): exit status $status"
echo "emulator receiver: all checks passed"
