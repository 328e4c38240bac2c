#!/usr/bin/env bash
# Soak: SECONDS virtual seconds (default 86400, a day) of tavrolin-sim on
# the shipped root with model 1 (DSMX) running, both timers counting and
# telemetry arriving. Checks, second by second: exactly 200 mixer passes,
# timers within 1 ms of the virtual clock; resident memory flat after
# the first minute; at the end ("Save & Exit") no file written whose text
# did not change. Prints the figures; status 1 on a failed check.
# usage: bench/soak.sh TAVROLIN_SIM [SECONDS]
set -euo pipefail
sim="$(realpath "$1")"
seconds="${2:-86400}"
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/root" && cp -r "$here/share/filesystem" "$work/root/"
root="$work/root/filesystem/koraxt5-QS"

# Throttle (left stick, mode 2) to the middle: both timers run on it.
{
  printf 'key q\n%.0s' 1 2 3 4 5
  printf 'stats\n'
  awk -v n="$seconds" 'BEGIN {
    for (s = 1; s <= n; s++) {
      if (s % 10 == 0) printf "telem %d %d\n", 1 + (s / 10) % 8, s % 5000
      print "wait 1000"; print "stats"
    }
  }'
  printf 'close save\n'
} >"$work/soak.sim"

snapshot() { (cd "$root" && find . -type f -printf '%p %T@ ' -exec md5sum {} \; | awk '{print $1, $2, $3}' | sort); }
snapshot >"$work/before"
sleep 1.1  # a rewrite shows in the modification time
start=$(date +%s.%N)
set +e
"$sim" --root "$work/root" "$work/soak.sim" >"$work/out"
status=$?
set -e
end=$(date +%s.%N)
snapshot >"$work/after"

fail=0
if [ "$status" -ne 0 ]; then echo "soak: runner ended with status $status"; fail=1; fi
awk -v n="$seconds" '
  $2 == "mixer" {
    ms = $1; passes = $3; t1 = $5; t2 = $6; heap = $(NF - 2); rss = $NF; lines++
    if (lines > 1) {
      if (ms - pms != 1000) { printf "soak: %d ms after %d\n", ms, pms; bad = 1 }
      d = (passes - ppass + 4294967296) % 4294967296
      if (d != 200) { printf "soak: %d mixer passes in the second before %d ms\n", d, ms; bad = 1 }
      drift1 = (t10 - t1) - (ms - ms0); drift2 = (t2 - t20) - (ms - ms0)
      if (drift1 < -1 || drift1 > 1 || drift2 < -1 || drift2 > 1) {
        printf "soak: timers drift %d/%d ms at %d ms\n", drift1, drift2, ms; bad = 1
      }
    } else { ms0 = ms; t10 = t1; t20 = t2 }
    if (ms - ms0 >= 60000 && !rss60) { rss60 = rss; heap60 = heap }
    if (rss60 && heap != heap60) { printf "soak: heap %d bytes at %d ms, %d after 1 min\n", heap, ms, heap60; bad = 1 }
    if (rss > maxrss) maxrss = rss
    pms = ms; ppass = passes
  }
  END {
    if (lines != n + 1) { printf "soak: %d samples, not %d\n", lines, n + 1; bad = 1 }
    printf "soak: %d virtual s, timer1 %d ms, timer2 %d ms, heap %d bytes, rss %d kB after 1 min, max %d kB\n",
      (ms - ms0) / 1000, t1, t2, heap60, rss60, maxrss
    # The heap stays exactly as it was; resident memory grows only while
    # the fixed SPI and air capture rings of the runner (7 MB, static) are first
    # filled, about 80 kB per 1000 virtual s on DSMX.
    if (rss60 && maxrss - rss60 > 8192) { printf "soak: memory grew by %d kB\n", maxrss - rss60; bad = 1 }
    exit bad
  }' "$work/out" || fail=1
# A file rewritten (new time) must have new text.
join "$work/before" "$work/after" | awk '$2 != $4 && $3 == $5 { print "soak: " $1 " rewritten unchanged"; bad = 1 }
  $3 != $5 { print "soak: " $1 " changed" } END { exit bad }' || fail=1
awk -v s="$start" -v e="$end" -v n="$seconds" 'BEGIN { printf "soak: %.1f s wall, %.0f virtual s per wall s\n", e - s, n / (e - s) }'
exit $fail
