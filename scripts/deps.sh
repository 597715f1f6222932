#!/usr/bin/env bash
# Installs every Debian package the installer, its tests, tools and benchmarks need.
# Idempotent: prints nothing and touches nothing when all of them are present.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ccache
  libgtest-dev libgmock-dev
  zlib1g-dev libminizip-dev libarchive-dev
  libpng-dev libfreetype-dev libsquish-dev
  liblapack-dev libblas-dev
  libx11-dev libxrandr-dev libxtst-dev libxdamage-dev libgl-dev libglx-dev libgl1-mesa-dri mesa-utils
  xvfb xauth xdotool x11-utils x11-apps
  x11-xkb-utils xkb-data libx11-data
  zip unzip 7zip util-linux python3 coreutils findutils locales
  fonts-dejavu-core xplanet-images
  imagemagick openssl strace
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
