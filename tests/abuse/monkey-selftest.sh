#!/usr/bin/env bash
# The monkey finds and shrinks faults: stand-ins for tavrolin-sim that
# crash on one pair of events, or report a cell off the screen after one
# event, must fail the run and be shrunk to exactly those events.
set -euo pipefail
monkey="$(realpath "$1")"; sim="$(realpath "$2")"; share="$(realpath "$3")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cat >"$work/crash-sim" <<EOS
#!/usr/bin/env bash
script="\${@: -1}"
if grep -q '^key Left' "\$script" && grep -q '^telem' "\$script"; then kill -SEGV \$\$; fi
exec "$sim" "\$@"
EOS
cat >"$work/offscreen-sim" <<EOS
#!/usr/bin/env bash
script="\${@: -1}"
if grep -q '^key Escape' "\$script"; then "$sim" "\$@" | sed 's/ offscreen 0 / offscreen 3 /'; exit "\${PIPESTATUS[0]}"; fi
exec "$sim" "\$@"
EOS
chmod +x "$work/crash-sim" "$work/offscreen-sim"

status=0
"$monkey" --sim "$work/crash-sim" --root "$share" 7 300 >"$work/out" || status=$?
[ "$status" -eq 1 ] || fail "a crash gave status $status"
grep -q 'FAILED at event .*: crashed with signal 11' "$work/out" || fail "no crash reported: $(cat "$work/out")"
shortest="$(sed -n '/shortest sequence found/,$p' "$work/out" | grep -E '^(key|wait|telem|down|up|power|close)( |$)' | sort)"
[ "$(echo "$shortest" | wc -l)" -eq 2 ] && echo "$shortest" | grep -q '^key Left' && echo "$shortest" | grep -q '^telem' ||
  fail "the crash did not shrink to its two events: $shortest"

status=0
"$monkey" --sim "$work/offscreen-sim" --root "$share" 3 200 >"$work/out" || status=$?
[ "$status" -eq 1 ] || fail "a cell off the screen gave status $status"
grep -q 'outside the 24 x 12 screen' "$work/out" || fail "no off-screen cell reported: $(cat "$work/out")"
shortest="$(sed -n '/shortest sequence found/,$p' "$work/out" | grep -E '^(key|wait|telem|down|up|power|close)( |$)')"
[ "$shortest" = "$(echo "$shortest" | grep '^key Escape' | head -1)" ] || fail "did not shrink to one Escape: $shortest"

# The same seed gives the same events.
[ "$("$monkey" --show 5 50)" = "$("$monkey" --show 5 50)" ] || fail "seed 5 is not reproducible"
echo "ok"
