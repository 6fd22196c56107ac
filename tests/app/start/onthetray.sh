#!/bin/sh
# Starts the real program again and again on a 1280 x 800 Xvfb screen with
# openbox as its window manager and trayer as its tray, clicks the tray icon
# and waits until the main window is shown (trayclick.py). In CI ten starts
# (a fault that shows at every start fails the first); KTEST_STARTS=N makes
# exactly N, for a long run that looks for a rare one (100 and more). With a DRIVER
# (a script beside this one) that script drives the program instead, given
# the program and a fresh folder. KTEST_WORLD=DIR starts on a copy of the
# table files in DIR, KTEST_LOG=1 with the program's trace (/LOG). Skipped (77)
# when a tool is not installed.
# usage: onthetray.sh PROGRAM [DRIVER]
set -u
tests=$(cd "$(dirname "$0")/../.." && pwd)
. "$tests/support/desktop.sh"
desktop_needs trayer xwininfo
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "onthetray: python3-xlib is not installed"; exit 77; }
desktop_start 1280x800 "$0" "$@"
desktop_keep trayer --edge top --align right --widthtype request --height 24 --transparent false
# The tray is there once its panel window is.
tray_shown() { xwininfo -root -tree 2>/dev/null | grep -q '"panel"'; }
desktop_wait trayer tray_shown
# The drivers share desk.py; no compiled copy of it is left in the sources.
export PYTHONDONTWRITEBYTECODE=1
if [ -n "${2:-}" ]; then
  /usr/bin/python3 "$tests/app/start/$2" "$1" "$KTEST_DESKTOP_DIR"
else
  /usr/bin/python3 "$tests/app/start/trayclick.py" "$1" "$KTEST_DESKTOP_DIR" starts="${KTEST_STARTS:-10}" ${KTEST_WORLD:+world="$KTEST_WORLD"} ${KTEST_LOG:+log=1}
fi
desktop_end $?
