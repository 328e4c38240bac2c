#!/usr/bin/env bash
# Prepares the emulator's working directory: every shipped file of
# share/filesystem that it lacks is copied in, and none that exists is ever
# overwritten, so the user's models and settings stay theirs, files shipped
# later still arrive, and tracked files are never touched.
set -euo pipefail
dir="$(mkdir -p "${1:-run}" && cd "${1:-run}" && pwd)"
cd "$(dirname "$0")/../share"
find filesystem -type f -print0 | while IFS= read -r -d '' f; do
  [ -e "$dir/$f" ] || cp --parents "$f" "$dir/"
done
