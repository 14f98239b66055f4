#!/usr/bin/env bash
# Installs the Debian packages the build and tests need, and nothing when all are present.
# Safe to run again and again: apt is only called for what is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config make
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev nlohmann-json3-dev
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libgl-dev libgl1-mesa-dri libx11-dev
  libbullet-dev libbox2d-dev libstb-dev librsvg2-dev librecast-dev libespeak-ng-dev
  libdbus-1-dev libglib2.0-dev
  fonts-quicksand librsvg2-bin
  xvfb xauth
)

# `make fuzz` builds with clang and links libFuzzer; nothing else needs them.
if [ "${1:-}" = "fuzz" ]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install-deps: missing packages (${missing[*]}) and no root or sudo to install them" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
