#!/usr/bin/env bash
# Installs what is missing, then builds everything once -- the program, every
# test and the benchmarks (compiled so they cannot rot, not run) -- with
# warnings as errors under AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every test in that build (the program test starts the real program and
# ends it with SIGTERM). Any sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs="$(nproc)"

# The tests run on their own screens (offscreen, or an Xvfb desktop of their
# own), never on the session this command is typed in, and so do the test
# programs the build runs to list their tests. What a desktop session sets for
# the programs started in it -- its platform theme (GNOME's gtk3 with GTK's
# file dialogs, qt6ct, KDE's), a widget style, a scale factor or font size, an
# input method, its session bus (a tray of its own, its notifications) and its
# display -- would change what the windows under test look like and how they
# answer.
for v in QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS \
         QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING QT_SCALE_FACTOR_ROUNDING_POLICY QT_FONT_DPI \
         QT_IM_MODULE XMODIFIERS GTK_IM_MODULE GTK_THEME \
         XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION KDE_SESSION_VERSION \
         DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY; do
  unset "$v"
done

build=build-ci
# Unity batches parse the shared Qt and standard headers once per batch instead
# of once per file, which is most of the compile time.
# The tests share one precompiled header of GoogleTest and Qt Core (parsed once,
# not once per test executable).
# The area libraries are shared here: linked statically, each of the hundred-odd
# sanitized test executables would carry the whole program (6 GB of disk in all).
# Clang compiles these unoptimised, instrumented files in about half the time
# GCC takes (its code generation is most of a batch's time), with the same
# two sanitizers; the program a user starts (scripts/start.sh) and the
# benchmarks stay GCC-built.
build_began=$SECONDS
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug -DKESTRELON_WERROR=ON -DKESTRELON_SANITIZE=ON -DKESTRELON_SHARED_AREAS=ON -DKESTRELON_TEST_PCH=ON \
      -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=8
cmake --build "$build"
build_seconds=$((SECONDS - build_began))

# CTest runs each test suite in one process (cmake/KestrelonSuites.cmake): two
# executables with a suite of the same name would be one test, the second
# hiding the first.
duplicates="$(cat "$build"/tests/*_suites.cmake | sed -n 's/^add_test(\[=\[\([^]]*\)\]=\].*/\1/p' | sort | uniq -d)"
if [ -n "$duplicates" ]; then
  echo "Test suites of the same name in two test executables: $duplicates" >&2
  exit 1
fi

# Reports of every process, forked and started children included, go to
# files, so one that does not end its test still fails the run.
reports="$PWD/$build/sanitizer-reports"
rm -rf "$reports" && mkdir -p "$reports"
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:check_initialization_order=1"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"
# Leaks of third-party libraries (the sound system, D-Bus, ...) that depend on
# what else the machine has installed are not the program's: one checked-in
# list names them. print_suppressions=0 keeps a run with suppressed leaks only
# from writing a report.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
# ctest starts the tests it knows to be long first, so that on two cores no
# minute-long test starts last and runs alone. A fresh build has no timings of
# its own yet: it starts from the checked-in ones (a copy of
# Testing/Temporary/CTestCostData.txt of a whole run; a test missing there
# just starts later).
costs="$build/Testing/Temporary/CTestCostData.txt"
if [ ! -s "$costs" ]; then
  mkdir -p "$(dirname "$costs")" && cp tests/ctest-costs.txt "$costs"
fi
status=0
tests_began=$SECONDS
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 600) || status=$?
# The build's and the tests' wall times apart (the installs before them not counted).
echo "build: $build_seconds s"
echo "tests: $((SECONDS - tests_began)) s"
if compgen -G "$reports/*" >/dev/null; then
  echo "Sanitizer reports:" >&2
  cat "$reports"/* >&2
  exit 1
fi
exit "$status"
