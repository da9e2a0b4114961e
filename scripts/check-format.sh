#!/usr/bin/env bash
# Fails when a C++ source differs from what the checked-in .clang-format makes
# of it, and names each such file. Reformat with:
#   find platform core gfx ui uiext tools tests benchmarks fuzz \( -name '*.cpp' -o -name '*.h' \) | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed" >&2; exit 1; }
report=$(find platform core gfx ui uiext tools tests benchmarks fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 |
         xargs -0 -n 64 -P "$(nproc)" clang-format --dry-run --Werror 2>&1 >/dev/null |
         sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' |
         sort -u) || true
if [ -n "$report" ]; then
  printf 'check-format: %s is not formatted\n' $report
  exit 1
fi
