#!/usr/bin/env bash
# Builds haul and plays it: a desktop window where a display exists,
# otherwise the game's demo headless with progress lines (it saves nothing).
#   scripts/play.sh [--game delivery|idle|walker] [haul play options]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target haul
exec ./build/release/haul play --assets assets "$@"
