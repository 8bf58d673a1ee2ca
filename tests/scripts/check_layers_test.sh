#!/usr/bin/env bash
# scripts/check-layers.sh on small trees: one include per rule must be refused
# with a sentence naming its file and line, and allowed includes must pass.
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

put() {  # put FILE LINE...
  mkdir -p "$tmp/$(dirname "$1")"
  local f=$1
  shift
  printf '%s\n' "$@" > "$tmp/$f"
}

# Allowed: platform on itself, games on core/effects/platform, the top and the app on all.
put src/platform/scene/a.cpp '#include "platform/object/scene.h"' '#include <vector>'
put src/core/b.h '#include "core/keys.h"' '#include "platform/math/math.h"'
put src/stations/c.cpp '#include "effects/coins_manager.h"' '#include "core/keys.h"' '#include "stations/c.h"'
put src/game/register_game.cpp '#include "truck/register_truck.h"' '#include "idle/register_idle.h"'
put src/app/desktop/d.cpp '#include <SDL2/SDL.h>' '#include <imgui.h>' '#include <GL/gl.h>' '#include "cargo/cargo.h"'
if ! out=$("$script" "$tmp" 2>&1); then
  echo "FAIL: a tree that keeps the layering was refused:"; echo "$out"; exit 1
fi

fail=0
expect() {  # expect FILE:LINE HEADER-LINE...
  local where=$1
  shift
  put "${where%%:*}" "$@"
  local out
  if out=$("$script" "$tmp" 2>&1); then
    echo "FAIL: $where was not refused"; fail=1
  elif ! grep -q "^$where: " <<<"$out"; then
    echo "FAIL: no sentence for $where in:"; echo "$out"; fail=1
  fi
  rm -f "$tmp/${where%%:*}"
}
expect src/platform/physics/x.cpp:2 '#include <vector>' '#include "truck/car_drive.h"'
expect src/platform/x.h:1 '#  include "app/game_session.h"'
expect src/truck/y.cpp:1 '#include <SDL2/SDL.h>'
expect src/platform/render/z.cpp:1 '#include <GL/gl.h>'
expect tests/truck/w.cpp:1 '#include "imgui.h"'
expect src/core/v.h:1 '#include "cargo/cargo.h"'
expect src/core/u.cpp:1 '#include "effects/coins_manager.h"'
expect src/hazards/t.cpp:1 '#include "truck/car_controller.h"'
expect src/effects/s.cpp:1 '#include "stations/money_point.h"'
exit $fail
