#!/usr/bin/env bash
# The runner's command line and messages as a new user meets them: --help,
# --root without a value, a bad key name, a number above its limit, a
# receiver kind the protocol lacks, and the first command seeing the
# transmitter after start-up.
set -euo pipefail
sim="$1"; filesystem="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$filesystem" "$work/"
fail() { echo "FAIL: $*"; exit 1; }

# Runs the runner with the given arguments and standard input; sets
# `status`, `out` and `err`.
run() {
  local input="$1"; shift
  status=0
  printf '%b' "$input" | "$sim" "$@" >"$work/out" 2>"$work/err" || status=$?
  out="$(cat "$work/out")"; err="$(cat "$work/err")"
}

for opt in --help -h; do
  run "" "$opt"
  [ "$status" = 0 ] || fail "$opt: status $status"
  grep -q '^usage: tavrolin-sim \[--root DIR\] \[SCRIPT\]' <<<"$out" || fail "$opt: no usage text"
  grep -q 'png' <<<"$out" || fail "$opt: png FILE not explained"
done

run "" --root
[ "$status" = 2 ] || fail "--root alone: status $status"
[ "$err" = "error: --root needs a directory" ] || fail "--root alone: '$err'"

run "key Enter\n" --root "$work"
[ "$status" = 2 ] || fail "bad key: status $status"
for name in Return Escape Left Right Up Down; do
  grep -q " $name" <<<"$err" || fail "bad key: '$err' does not list $name"
done

run "wait 1000000000\n" --root "$work"
[ "$status" = 2 ] || fail "wait above the limit: status $status"
grep -q "limit 999999999" <<<"$err" || fail "wait above the limit: '$err'"
run "wait 999999999x\n" --root "$work"
grep -q "usage: wait MS" <<<"$err" || fail "wait with a non-number: '$err'"

# A NUL byte anywhere in a line is an error of that line, never skipped,
# never a read before the line's start, never swallowing the next line.
for input in 'telem 23 2147483647\n\0\n' '\0\n' 'wait 100\n\0wait 100\n' 'wait \0junk\nscreen\n' 'wait 100\0'; do
  run "$input" --root "$work"
  [ "$status" = 2 ] || fail "NUL in '$input': status $status"
  grep -q "^error: line [12]: a NUL byte in the line$" <<<"$err" || fail "NUL in '$input': '$err'"
done
run 'wait \0junk\nscreen\n' --root "$work"
[ -z "$out" ] || fail "the line after a NUL ran"

# A receiver kind the model's protocol (DSMX) lacks, and a kind for "off".
run "receiver bind 2\n" --root "$work"
[ "$status" = 2 ] || fail "receiver kind 2 of DSMX: status $status"
grep -q "protocol DSMX has 1 receiver kind$" <<<"$err" || fail "receiver kind 2 of DSMX: '$err'"
for input in 'receiver off 1\n' 'receiver on 0\n'; do
  run "$input" --root "$work"
  grep -q "usage: receiver on|bind \[KIND\] | receiver off" <<<"$err" || fail "'$input': '$err'"
done
run "receiver on 1\nreceiver off\n" --root "$work"
[ "$status" = 0 ] || fail "receiver kind 1: status $status"

# Stick mode 2: the throttle (Ch1) rests at -100 % once start-up is done.
run "channels\n" --root "$work"
[ "$status" = 0 ] || fail "channels first: status $status"
[ "$(head -1 <<<"$out")" = "Ch1 -10000" ] || fail "channels as the first command: '$(head -1 <<<"$out")'"
echo "runner command line: all checks passed"
