#!/usr/bin/env bash
# Runs one scenario: SCRIPT.sim through tavrolin-sim on a fresh copy of the
# shipped file-system root, and compares standard output with SCRIPT.out
# and the exit status with SCRIPT.status (0 when that file is missing).
# A script whose first line is "# root: none" boots without a root; one
# whose first line is "# root: own" boots on SCRIPT.root/ alone (a root
# that lacks some shipped file). Otherwise files in a directory
# SCRIPT.root/ are laid over the copied root (for example a model of the
# scenario's own in models/model1.ini). Files in a directory
# SCRIPT.files/ are what the root must hold afterwards, byte for byte (paths
# relative to filesystem/koraxt5-QS), so an edit on a page, the power key
# and the file it saved are one scenario.
set -euo pipefail
sim="$1"; filesystem="$2"; script="$3"
base="${script%.sim}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if head -1 "$script" | grep -q '^# root: own'; then
  mkdir -p "$work/filesystem/koraxt5-QS"
  cp -r "$base.root/." "$work/filesystem/koraxt5-QS/"
elif ! head -1 "$script" | grep -q '^# root: none'; then
  cp -r "$filesystem" "$work/"
  if [ -d "$base.root" ]; then
    cp -r "$base.root/." "$work/filesystem/koraxt5-QS/"
  fi
fi
status=0
"$sim" --root "$work" "$script" >"$work/actual.out" 2>"$work/stderr" || status=$?
expected_status=0
[ -f "$base.status" ] && expected_status="$(cat "$base.status")"
if ! diff -u "$base.out" "$work/actual.out"; then
  echo "scenario output differs"; cat "$work/stderr"; exit 1
fi
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"; cat "$work/stderr"; exit 1
fi
if [ -d "$base.files" ]; then
  root="$work/filesystem/koraxt5-QS"
  failed=0
  while IFS= read -r -d '' expected; do
    path="${expected#"$base.files/"}"
    if [ ! -f "$root/$path" ]; then
      echo "saved file $path is missing"; failed=1
    elif ! cmp -s "$expected" "$root/$path"; then
      echo "saved file $path differs:"; diff -u "$expected" "$root/$path" || true; failed=1
    fi
  done < <(find "$base.files" -type f -print0 | sort -z)
  if [ "$failed" != 0 ]; then cat "$work/stderr"; exit 1; fi
fi
