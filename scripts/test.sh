#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test; then builds the whole suite again with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs it (the program test starts the real
# program and ends it with SIGTERM). Any sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs="$(nproc)"

cmake -S . -B build-ci -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRELON_WERROR=ON
cmake --build build-ci
(cd build-ci && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 300)

cmake -S . -B build-ci-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRELON_WERROR=ON \
      -DKESTRELON_SANITIZE=ON -DKESTRELON_BUILD_BENCH=OFF
cmake --build build-ci-sanitize
# Reports of every process, forked and started children included, go to
# files, so one that does not end its test still fails the run.
reports="$PWD/build-ci-sanitize/sanitizer-reports"
rm -rf "$reports" && mkdir -p "$reports"
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:check_initialization_order=1"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"
status=0
(cd build-ci-sanitize && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 600) || status=$?
if compgen -G "$reports/*" >/dev/null; then
  echo "Sanitizer reports:" >&2
  cat "$reports"/* >&2
  exit 1
fi
exit "$status"
