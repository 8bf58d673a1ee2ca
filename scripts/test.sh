#!/usr/bin/env bash
# Builds haul and runs every test: the optimised build with its tests, then
# the same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
# Installs the Debian packages it needs first.
#   scripts/test.sh            both builds
#   scripts/test.sh --quick    the optimised build only
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc)

echo "== optimised build and tests"
cmake --preset release -DHAUL_WERROR=ON >/dev/null
cmake --build --preset release -j"$jobs"
ctest --preset release -j"$jobs"

if [ "${1:-}" != "--quick" ]; then
  echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  cmake --preset sanitize -DHAUL_WERROR=ON >/dev/null
  cmake --build --preset sanitize -j"$jobs" --target haul_tests haul
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --preset sanitize -j"$jobs"
fi
