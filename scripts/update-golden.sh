#!/usr/bin/env bash
# Rewrites tests/golden/demo_digests.txt from the demos' headless reports
# (every demo in assets/demos/; a new one is added with its game taken from
# its name and 60 s of play). Run it after a change that means to alter play,
# and commit the file with that change.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target haul_tests
HAUL_UPDATE_GOLDEN=1 build/release/haul_tests --gtest_filter='GoldenDemo.EveryDemoReportMatchesItsCommittedDigest'
git --no-pager diff --stat -- tests/golden/demo_digests.txt || true
