#!/usr/bin/env bash
# Starts the program on a real (virtual) X server: the fresh program folder gets the default
# files, the main window shows with a new document, and when the window is asked to close, as a
# window manager asks, the program ends with exit code 0 (in the sanitizer build that includes
# finding no leak). A message box on the way (the transform library is an outside library that
# may be missing) is answered.
# Usage: startup-under-x.sh PROGRAM
set -u
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/x-session.sh"
need_tools xvfb-run xwininfo xdotool python3
private_home
unset QT_QPA_PLATFORM
xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 1280x1024x24" bash -c '
    program="$0"; close="$1"; here="$2"
    . "$here/x-program.sh"
    # A message box of the start-up is answered with its close box.
    start_program "$program"
    title=$(xdotool getwindowname "$main")
    echo "main window shown: $title"
    case "$title" in
        *"[DURVEN1]"*) ;;
        *) fail "the main window shows no new document" ;;
    esac
    for f in Cutters.INI Port.INI QUORVINX.INI; do
        [ -s "$QUORVINX_HOME/$f" ] || fail "the program folder did not get the default $f"
    done
    # The palette folder sits beside the program folder.
    [ -s "$QUORVINX_HOME/../PALETTE/PALETTE.INI" ] || fail "the palette folder did not get the default PALETTE.INI"
    # Only an installed program registers itself (install-under-x.sh); this one is the build
    # folder'"'"'s.
    if [ -e "$XDG_DATA_HOME/applications/quorvinx.desktop" ] || [ -e "$XDG_DATA_HOME/mime/packages/quorvinx.xml" ]; then
        fail "the program in its build folder registered itself with the desktop"
    fi
    python3 "$close" "$main"
    for i in $(seq 1 300); do
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    kill -0 $pid 2>/dev/null && fail "the program did not end when its window was closed"
    wait $pid
    code=$?
    echo "exit code $code"
    exit $code
' "$program" "$here/wm-close.py" "$here"
