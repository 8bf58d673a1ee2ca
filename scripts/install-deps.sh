#!/usr/bin/env bash
# Installs the Debian packages haul builds and runs with. Safe to run again:
# it only installs what is missing and says what it installs.
#   scripts/install-deps.sh           build + test packages (clang for the fuzz and clang presets)
#   scripts/install-deps.sh --desktop also the virtual display used for screenshots
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libbullet-dev libsqlite3-dev sqlite3
  libsdl2-dev libsdl2-mixer-dev libimgui-dev libstb-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  libgl-dev libgl1-mesa-dri
  xvfb xauth imagemagick python3 fonts-dejavu-core
  clang-format-14
  clang libclang-rt-14-dev lld
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages are present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "install-deps: done"
