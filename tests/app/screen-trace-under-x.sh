#!/usr/bin/env bash
# Tracing an area of the screen on a real (virtual) X server: the screen is grabbed as X shows
# it, a band is dragged over black ink on white, and the ink's outline is added.
# Usage: screen-trace-under-x.sh TEST_PROGRAM
set -u
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/x-session.sh"
need_tools xvfb-run
private_home
export QT_QPA_PLATFORM=xcb

xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 1280x1024x24" bash -c '
    "$0" --gtest_filter="ScreenTraceUnderX.*" >"$1/run.log" 2>&1
    status=$?
    cat "$1/run.log"
    if [ $status -ne 0 ]; then exit $status; fi
    if grep -q "^\[  SKIPPED \]" "$1/run.log"; then echo "the test was skipped: no X server reached"; exit 1; fi
    exit 0
' "$program" "$home"
