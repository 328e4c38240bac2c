#!/usr/bin/env bash
# The monkey's long run: EVENTS random events (default 1000000) on the
# shipped root, from SEED (default 1); prints events per second, the
# screens reached and anything found.
# usage: bench/monkey.sh BUILD_DIR [SEED] [EVENTS] [--allow-offscreen]
set -euo pipefail
build="$(realpath "$1")"
here="$(cd "$(dirname "$0")/.." && pwd)"
"$build/tavrolin-monkey" --sim "$build/tavrolin-sim" --root "$here/share" --screens ${4:-} "${2:-1}" "${3:-1000000}"
