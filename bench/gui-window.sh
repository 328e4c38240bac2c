#!/usr/bin/env bash
# Runs the toolkit refresh benchmark on the window backend under a private
# Xvfb (not pass/fail): bench/gui-window.sh BENCH [benchmark flags...]
set -euo pipefail
bench="$1"; shift
work="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
DISPLAY=":$(cat "$work/display")" "$bench" "$@"
