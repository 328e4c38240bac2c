#!/usr/bin/env bash
# Checks that the C++ files changed on this branch are formatted as the
# repository's .clang-format says. Changed means: against the merge base
# with origin/main or main; on main itself (a fresh clone in CI), the files
# of the last commit; with no history to compare, every tracked file.
# Uncommitted changes count too.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "format check: not a git checkout, skipped"
  exit 0
fi
command -v clang-format >/dev/null || { echo "format check: clang-format is not installed"; exit 1; }
base=""
for ref in origin/main main; do
  if git rev-parse --verify -q "$ref^{commit}" >/dev/null; then
    base="$(git merge-base HEAD "$ref" 2>/dev/null || true)"
    [ -n "$base" ] && break
  fi
done
if [ -n "$base" ] && [ "$base" = "$(git rev-parse HEAD)" ]; then
  base="$(git rev-parse -q --verify HEAD~1 || true)"
fi
if [ -n "$base" ]; then
  mapfile -t files < <(git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h')
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi
existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
[ ${#existing[@]} -eq 0 ] && exit 0
# A few files a process: its start-up costs more than formatting a file.
mapfile -t bad < <(printf '%s\0' "${existing[@]}" |
  xargs -0 -n 16 -P 4 clang-format --dry-run -Werror --style=file 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
for f in "${bad[@]}"; do
  echo "format: $f differs from .clang-format (run: clang-format -i $f)"
done
[ ${#bad[@]} -eq 0 ]
