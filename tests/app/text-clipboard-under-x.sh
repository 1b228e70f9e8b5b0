#!/usr/bin/env bash
# The edited text's clipboard on a real (virtual) X server: xclip offers UTF-8 text, the program
# takes it with a click of the text tool and Ctrl+V (xdotool), saves it, and gives it back to
# xclip after Ctrl+C.
# Usage: text-clipboard-under-x.sh TEST_PROGRAM
set -u
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/x-session.sh"
need_tools xvfb-run xclip xdotool
private_home
export QT_QPA_PLATFORM=xcb

xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 1280x1024x24" bash -c '
    "$0" --gtest_filter="TextClipboardUnderX.*" >"$1/run.log" 2>&1
    status=$?
    cat "$1/run.log"
    if [ $status -ne 0 ]; then exit $status; fi
    if grep -q "^\[  SKIPPED \]" "$1/run.log"; then echo "the test was skipped: no X server reached"; exit 1; fi
    exit 0
' "$program" "$home"
