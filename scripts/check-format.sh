#!/usr/bin/env bash
# Checks every C++ file under src/ tests/ bench/ tools/ against the committed
# .clang-format without changing anything; lists the files that differ and
# exits non-zero when there is one.
#   scripts/check-format.sh          check
#   scripts/check-format.sh --fix    reformat the files in place
set -euo pipefail
cd "$(dirname "$0")/.."

tool=clang-format-14
command -v "$tool" >/dev/null || { echo "check-format: $tool is not installed (scripts/install-deps.sh)" >&2; exit 1; }

mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
  'bench/*.cpp' 'bench/*.h' 'tools/*.cpp' 'tools/*.h')

if [ "${1:-}" = "--fix" ]; then
  "$tool" -i --style=file "${files[@]}"
  exit 0
fi

# One run over all files; each difference is reported as "FILE:LINE:COL: error: ...".
mapfile -t bad < <("$tool" --dry-run --Werror --style=file "${files[@]}" 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u)
if [ ${#bad[@]} -ne 0 ]; then
  printf '%s: not formatted as .clang-format says\n' "${bad[@]}" >&2
  echo "check-format: ${#bad[@]} of ${#files[@]} files differ; scripts/check-format.sh --fix reformats them" >&2
  exit 1
fi
echo "check-format: all ${#files[@]} files are formatted"
