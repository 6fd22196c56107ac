#!/bin/sh
# Starts the real program again and again on a 1280 x 800 Xvfb screen with
# openbox as its window manager and trayer as its tray, clicks the tray icon
# and waits until the main window is shown (trayclick.py). In CI as many starts
# as begin within a minute; KTEST_STARTS=N makes exactly N. With a DRIVER
# (a script beside this one) that script drives the program instead, given
# the program and a fresh folder. Skipped (77) when a tool is not installed.
# usage: onthetray.sh PROGRAM [DRIVER]
set -u
for tool in xvfb-run Xvfb xauth openbox trayer xprop xwininfo; do
  command -v "$tool" >/dev/null 2>&1 || { echo "onthetray: $tool is not installed"; exit 77; }
done
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "onthetray: python3-xlib is not installed"; exit 77; }
if [ -z "${KTEST_TRAY_INNER:-}" ]; then
  KTEST_TRAY_DIR=$(mktemp -d) || exit 1
  export KTEST_TRAY_DIR KTEST_TRAY_INNER=1
  xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
  rc=$?
  rm -rf "$KTEST_TRAY_DIR"
  exit $rc
fi
openbox >/dev/null 2>&1 & wm=$!
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  i=$((i + 1)); [ $i -gt 600 ] && { echo "onthetray: openbox did not start"; kill $wm; exit 1; }
  sleep 0.1
done
trayer --edge top --align right --widthtype request --height 24 --transparent false >/dev/null 2>&1 & tray=$!
# The tray is there once its panel window is.
i=0
until xwininfo -root -tree 2>/dev/null | grep -q '"panel"'; do
  i=$((i + 1)); [ $i -gt 600 ] && { echo "onthetray: trayer did not start"; kill $tray $wm; exit 1; }
  sleep 0.1
done
here=$(cd "$(dirname "$0")" && pwd)
# The drivers share desk.py; no compiled copy of it is left in the sources.
export PYTHONDONTWRITEBYTECODE=1
# Under the leak checker, the system libraries a real display brings in keep
# data to the end; their leaks are not the program's.
LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$here/../.." && pwd)/lsan.supp:print_suppressions=0"
export LSAN_OPTIONS
if [ -n "${2:-}" ]; then
  /usr/bin/python3 "$here/$2" "$1" "$KTEST_TRAY_DIR"
elif [ -n "${KTEST_STARTS:-}" ]; then
  /usr/bin/python3 "$here/trayclick.py" "$1" "$KTEST_TRAY_DIR" starts="$KTEST_STARTS"
else
  /usr/bin/python3 "$here/trayclick.py" "$1" "$KTEST_TRAY_DIR" seconds=60
fi
rc=$?
kill $tray $wm 2>/dev/null
exit $rc
