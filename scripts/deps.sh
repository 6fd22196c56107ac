#!/usr/bin/env bash
# Installs the Debian 12 packages Kestrelon needs when any is missing. Every
# name is a real package (never a virtual one, which never reads as
# installed), so a second run finds everything and installs nothing.
set -euo pipefail
PKGS=(cmake ninja-build g++ pkg-config lld clang-14 libclang-rt-14-dev
      qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev
      libsqlite3-dev sqlite3 libjpeg-dev libxcb1-dev libcurl4-openssl-dev libssl-dev libpugixml-dev libgcrypt20-dev
      libgtest-dev libgmock-dev libbenchmark-dev
      adwaita-icon-theme fonts-liberation fonts-dejavu-core
      python3 python3-aiosmtpd openssl poppler-utils desktop-file-utils
      xvfb xauth openbox x11-utils trayer python3-xlib)

missing_packages() {
  local p
  for p in "${PKGS[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

mapfile -t missing < <(missing_packages)
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Not root and no sudo: install these packages: ${missing[*]}" >&2; exit 1; }
  SUDO=(sudo)
fi
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"

mapfile -t still < <(missing_packages)
if [ ${#still[@]} -gt 0 ]; then
  echo "Still not installed after apt-get: ${still[*]}" >&2
  exit 1
fi
