# Sourced by the end-to-end tests: a scratch folder $work and a private X
# server as $DISPLAY, both gone at exit, with the emulator $emu_pid if one
# is still running.
#
# Xvfb picks a free display number itself and writes it to the fd given.
# -noreset: by default the server resets when its last client leaves (the
# readiness probe below, an emulator that exited), and a client connecting
# during the reset is refused: the next emulator would fail with "Can't
# open display".
work="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
emu_pid=""
cleanup() {
  [ -n "$emu_pid" ] && kill "$emu_pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null || sleep 1

# The emulator's window once it is mapped, or nothing after 30 s (a loaded
# machine starts it slowly).
find_window() {
  local w=""
  for _ in $(seq 300); do
    w="$(xdotool search --class FLTK 2>/dev/null | head -1 || true)"
    [ -n "$w" ] && break
    sleep 0.1
  done
  echo "$w"
}

# Waits for the emulator to end (10 s at most, else the test fails); sets
# `status` to its exit status.
wait_exit() {
  for _ in $(seq 100); do
    kill -0 "$emu_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$emu_pid" 2>/dev/null && fail "the emulator did not exit"
  status=0
  wait "$emu_pid" || status=$?
  emu_pid=""
}
