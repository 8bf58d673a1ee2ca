#!/usr/bin/env bash
# Plays the delivery game in a real window on a virtual display (Xvfb, Mesa's
# software renderer): launch, splash, start tap, level 1 driving; takes a
# screenshot in the level and checks it is a real picture (right size, not
# one colour).
#   scripts/desktop-check.sh [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/desktop-check.png}
mkdir -p "$(dirname "$out")"
rm -f "$out"
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy
xvfb-run -a -s "-screen 0 720x1280x24" \
  ./build/release/haul play --game delivery --fresh --assets assets --fixed-dt 0.0166667 \
    --input assets/demos/delivery_level1.txt --screenshot "${SHOT_AT:-20}" "$out" --quit-after "$(( ${SHOT_AT:-20} + 1 ))"
[ -s "$out" ] || { echo "desktop-check: no screenshot was written" >&2; exit 1; }
size=$(identify -format "%w %h" "$out")
[ "$size" = "540 960" ] || { echo "desktop-check: $out is $size, expected 540 960" >&2; exit 1; }
colours=$(convert "$out" -format "%k" info:)
[ "$colours" -gt 50 ] || { echo "desktop-check: $out has only $colours colours" >&2; exit 1; }
echo "desktop-check: $out is $size with $colours colours"
