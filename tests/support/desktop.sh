# A desktop for the tests that need a real one: an Xvfb screen with openbox
# as its window manager. Sourced by a test's launcher:
#
#     tests=$(cd "$(dirname "$0")/../.." && pwd)   # the tests folder
#     . "$tests/support/desktop.sh"
#     desktop_needs trayer xwininfo          # exits 77 (skipped) when one is missing
#     desktop_start 1280x800 "$0" "$@"      # returns inside, on the new desktop
#     ... run the test; desktop_wait "trayer" xwininfo-check ...
#     desktop_end $rc                       # stops what it started, exits with rc
#
# desktop_start runs the launcher again under xvfb-run (the first run waits
# for it, removes $KTEST_DESKTOP_DIR and exits with its status); the second
# returns on the new screen once openbox manages it. KTEST_DESKTOP_DIR is a
# folder of the run's own, kept for both runs of the launcher. Under the leak
# checker, the system libraries a real display brings in (D-Bus) keep data to
# the end: the checked-in list of third-party leaks is given, also when the
# launcher runs alone.
desktop_name=$(basename "$0" .sh)
desktop_started=""

# Exits 77 (the test is skipped) when Xvfb, openbox or one of the tools named is not installed.
desktop_needs()
{
  for tool in xvfb-run Xvfb xauth openbox xprop "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$desktop_name: $tool is not installed"; exit 77; }
  done
}

# Waits until COMMAND... succeeds. WHAT is a program desktop_keep started:
# when it has ended, or has not got there in five minutes (the condition
# holds within a second on a quiet machine; a busy one can take a minute and
# more), says so with what the program wrote and ends the desktop with status 1.
desktop_wait()
{
  what=$1; shift
  i=0
  until "$@" >/dev/null 2>&1; do
    i=$((i + 1))
    pid=$(cat "$KTEST_DESKTOP_DIR/$what.pid" 2>/dev/null)
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
      echo "$desktop_name: $what ended before it started"
      desktop_says "$what"
      desktop_end 1
    fi
    if [ $i -gt 3000 ]; then
      echo "$desktop_name: $what did not start in five minutes"
      desktop_says "$what"
      desktop_end 1
    fi
    sleep 0.1
  done
}

# Prints what WHAT wrote, when it wrote anything.
desktop_says()
{
  [ -s "$KTEST_DESKTOP_DIR/$1.log" ] && sed "s/^/$1: /" "$KTEST_DESKTOP_DIR/$1.log"
  return 0
}

# Starts PROGRAM ARGS... in the background for the rest of the run (a panel,
# a tray); what it writes is kept for desktop_wait to show.
desktop_keep()
{
  "$@" >"$KTEST_DESKTOP_DIR/$1.log" 2>&1 &
  echo $! >"$KTEST_DESKTOP_DIR/$1.pid"
  desktop_started="$! $desktop_started"
}

# desktop_start WIDTHxHEIGHT "$0" "$@": see above.
desktop_start()
{
  size=$1; shift
  if [ -z "${KTEST_DESKTOP_INNER:-}" ]; then
    KTEST_DESKTOP_DIR=$(mktemp -d) || exit 1
    export KTEST_DESKTOP_DIR KTEST_DESKTOP_INNER=1
    xvfb-run -a -s "-screen 0 ${size}x24" "$@"
    rc=$?
    rm -rf "$KTEST_DESKTOP_DIR"
    exit $rc
  fi
  desktop_keep openbox
  desktop_wait openbox desktop_managed
  LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$tests/lsan.supp:print_suppressions=0"
  export LSAN_OPTIONS
}

# The window manager has taken the screen.
desktop_managed()
{
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}

# Stops what the desktop started, the last first, and exits with RC.
desktop_end()
{
  # shellcheck disable=SC2086
  [ -n "$desktop_started" ] && kill $desktop_started 2>/dev/null
  exit "$1"
}
