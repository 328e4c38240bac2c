#!/usr/bin/env bash
# Prepares the emulator's working directory: a copy of the shipped
# file-system root, made the first time only, so that the user's models and
# settings are never overwritten and tracked files are never touched.
set -euo pipefail
dir="${1:-run}"
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -d "$dir/filesystem/koraxt5-QS" ]; then
  mkdir -p "$dir"
  cp -r "$here/share/filesystem" "$dir/"
fi
