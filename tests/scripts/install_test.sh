#!/usr/bin/env bash
# `cmake --install` into a scratch prefix: the installed haul finds its
# assets with no --assets, no HAUL_ASSETS and no ./assets, and the installed
# assets are the repository's.
#   tests/scripts/install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src="$(cd "$(dirname "$0")/../.." && pwd)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
bin="$tmp/prefix/bin/haul"
[ -x "$bin" ] || { echo "FAIL: no $bin after the install"; exit 1; }
diff -r "$src/assets" "$tmp/prefix/share/haul/assets" >/dev/null ||
  { echo "FAIL: the installed assets differ from assets/"; exit 1; }

mkdir "$tmp/elsewhere"
cd "$tmp/elsewhere"
unset HAUL_ASSETS
"$bin" check || { echo "FAIL: the installed haul could not check its own assets"; exit 1; }
printf '6 tap 540 960\n' > tap.txt
"$bin" sim --game delivery --fresh --seconds 7 --input tap.txt --quiet --report report.json ||
  { echo "FAIL: the installed haul could not run the delivery game"; exit 1; }
python3 - report.json <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
assert r["scene"]["index"] == 1, "the tap did not load level 1: %s" % r["scene"]
PY
echo "install: ok"
