#!/usr/bin/env bash
# Formats the C++ sources with .clang-format:
#   tools/format.sh          rewrite every tracked .cpp and .h in place
#   tools/format.sh --check  change nothing; fail and name the files that differ
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ ${1:-} == --check ]]; then
  clang-format --dry-run --Werror "${files[@]}" 2>/dev/null || {
    echo "Unformatted files (run tools/format.sh):" >&2
    for f in "${files[@]}"; do
      clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "  $f" >&2
    done
    exit 1
  }
else
  clang-format -i "${files[@]}"
fi
