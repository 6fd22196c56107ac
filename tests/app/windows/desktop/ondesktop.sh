#!/bin/sh
# Runs the windows' desktop test on a 1024 x 768 Xvfb screen with openbox as
# its window manager: once, then again as the program starts anew on the same
# INI file. Skipped (77) when Xvfb, xauth or openbox is not installed.
# usage: ondesktop.sh TEST-BINARY
set -u
tests=$(cd "$(dirname "$0")/../../.." && pwd)
. "$tests/support/desktop.sh"
desktop_needs
desktop_start 1024x768 "$0" "$@"
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
KTEST_DESKTOP_PHASE=1 "$1" && KTEST_DESKTOP_PHASE=2 "$1" --gtest_filter='*ComeBack*'
desktop_end $?
