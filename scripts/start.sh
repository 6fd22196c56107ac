#!/usr/bin/env bash
# Installs what is missing, builds Kestrelon and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRELON_BUILD_TESTS=OFF -DKESTRELON_BUILD_BENCH=OFF
cmake --build build --target kestrelon helpdocs
exec ./build/bin/kestrelon "$@"
