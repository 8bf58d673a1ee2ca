#!/usr/bin/env bash
# Checks the include rules that keep the layers apart and prints one sentence
# per broken rule (FILE:LINE: what is wrong); exits non-zero when there is one.
#   - src/platform includes no game or app code;
#   - only src/app includes SDL2, OpenGL or Dear ImGui headers;
#   - src/core includes no other game folder;
#   - a game folder includes no other game folder, except core, the platform
#     and effects (coin flights, particles and ragdolls are shared).
# src/game (the registry at the top) and src/app may include everything.
#   scripts/check-layers.sh [ROOT]    ROOT defaults to the repository
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

game_folders="core truck cargo hazards idle stations effects"
is_game_folder() { [[ " $game_folders " == *" $1 "* ]]; }

problems=0
report() {
  echo "$1"
  problems=$((problems + 1))
}

# Every include line of the C++ sources as FILE:LINE:HEADER, HEADER with its
# quotes or angle brackets.
includes() {
  find src tests bench tools -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) 2>/dev/null |
    sort | xargs -r grep -nH -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' |
    sed -E 's/^([^:]*):([0-9]*):[[:space:]]*#[[:space:]]*include[[:space:]]*([<"][^>"]*[>"]).*/\1:\2:\3/'
}

while IFS=: read -r file line header; do
  name=${header:1:${#header}-2}
  where="$file:$line"
  top=${name%%/*}
  [[ "$name" == */* ]] || top=""

  # Windowing, graphics and debug-interface libraries.
  if [[ "$file" != src/app/* ]] &&
     [[ "$name" =~ ^(SDL2/|SDL[_.]|GL/|GLES|glad/|KHR/|imgui|backends/imgui) ]]; then
    report "$where: $name is a window, graphics or ImGui header, which only src/app may include."
  fi

  case "$file" in
    src/platform/*)
      if is_game_folder "$top" || [ "$top" = game ] || [ "$top" = app ]; then
        report "$where: the platform includes $name from src/$top, but the platform must not depend on game or app code."
      fi
      ;;
    src/*)
      folder=${file#src/}
      folder=${folder%%/*}
      if is_game_folder "$folder" && { is_game_folder "$top" || [ "$top" = game ] || [ "$top" = app ]; } &&
         [ "$top" != "$folder" ]; then
        if [ "$folder" = core ]; then
          report "$where: src/core includes $name from src/$top, but core is the base of the game layer and sees only the platform."
        elif [ "$top" != core ] && [ "$top" != effects ]; then
          report "$where: src/$folder includes $name from src/$top, but a game folder sees only core, effects and the platform."
        fi
      fi
      ;;
  esac
done < <(includes)

if [ "$problems" -ne 0 ]; then
  echo "check-layers: $problems include(s) break the layering" >&2
  exit 1
fi
echo "check-layers: the layering holds"
