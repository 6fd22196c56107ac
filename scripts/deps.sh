#!/usr/bin/env bash
# Installs the Debian 12 packages Kestrelon needs when any is missing.
set -euo pipefail
PKGS=(cmake ninja-build g++ pkg-config
      qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6svg6-dev
      libsqlite3-dev sqlite3 libjpeg-dev libcurl4-openssl-dev libpugixml-dev
      libgtest-dev libgmock-dev libbenchmark-dev libgcrypt20-dev
      adwaita-icon-theme python3 python3-aiosmtpd openssl
      poppler-utils fonts-liberation fonts-dejavu-core)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
