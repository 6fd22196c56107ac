#!/bin/sh
# Runs the windows' desktop test on a 1024 x 768 Xvfb screen with openbox as
# its window manager: once, then again as the program starts anew on the same
# INI file. Skipped (77) when Xvfb, xauth or openbox is not installed.
# usage: ondesktop.sh TEST-BINARY
set -u
for tool in xvfb-run Xvfb xauth openbox xprop; do
  command -v "$tool" >/dev/null 2>&1 || { echo "ondesktop: $tool is not installed"; exit 77; }
done
if [ -z "${KTEST_DESKTOP_INNER:-}" ]; then
  KTEST_DESKTOP_DIR=$(mktemp -d) || exit 1
  export KTEST_DESKTOP_DIR KTEST_DESKTOP_INNER=1
  xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
  rc=$?
  rm -rf "$KTEST_DESKTOP_DIR"
  exit $rc
fi
openbox >/dev/null 2>&1 & wm=$!
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  i=$((i + 1)); [ $i -gt 600 ] && { echo "ondesktop: openbox did not start"; kill $wm; exit 1; }
  sleep 0.1
done
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
# Under the leak checker, the system libraries a real display brings in
# (D-Bus) keep data to the end; their leaks are not the program's. The list
# is the one scripts/test.sh gives every test, also when this runs alone.
LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")/../../.." && pwd)/lsan.supp:print_suppressions=0"
export LSAN_OPTIONS
KTEST_DESKTOP_PHASE=1 "$1" && KTEST_DESKTOP_PHASE=2 "$1" --gtest_filter='*ComeBack*'
rc=$?
kill $wm 2>/dev/null
exit $rc
