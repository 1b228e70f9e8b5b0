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
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    program="$0"; close="$1"
    "$program" & pid=$!
    main=""
    for i in $(seq 1 300); do
        main=$(xdotool search --onlyvisible --name "^Durven V6.1" 2>/dev/null | head -1)
        [ -n "$main" ] && break
        # A message box of the start-up (or the splash before it) is answered with its close box.
        boxes=$(xdotool search --onlyvisible --name "^QUORVINX\$" 2>/dev/null)
        [ -n "$boxes" ] && python3 "$close" $boxes
        if ! kill -0 $pid 2>/dev/null; then
            echo "the program ended before showing its window"
            exit 1
        fi
        sleep 0.1
    done
    if [ -z "$main" ]; then
        echo "no main window within 30 seconds"
        kill $pid; wait $pid 2>/dev/null
        exit 1
    fi
    title=$(xdotool getwindowname "$main")
    echo "main window shown: $title"
    case "$title" in
        *"[DURVEN1]"*) ;;
        *) echo "the main window shows no new document"; kill $pid; wait $pid 2>/dev/null; exit 1 ;;
    esac
    for f in Cutters.INI Port.INI QUORVINX.INI; do
        if [ ! -s "$QUORVINX_HOME/$f" ]; then
            echo "the program folder did not get the default $f"
            kill $pid; wait $pid 2>/dev/null
            exit 1
        fi
    done
    # The palette folder sits beside the program folder.
    if [ ! -s "$QUORVINX_HOME/../PALETTE/PALETTE.INI" ]; then
        echo "the palette folder did not get the default PALETTE.INI"
        kill $pid; wait $pid 2>/dev/null
        exit 1
    fi
    if [ ! -s "$XDG_DATA_HOME/applications/quorvinx.desktop" ] || [ ! -s "$XDG_DATA_HOME/mime/packages/quorvinx.xml" ]; then
        echo "the qvx type was not registered with the desktop"
        kill $pid; wait $pid 2>/dev/null
        exit 1
    fi
    python3 "$close" "$main"
    for i in $(seq 1 300); do
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 $pid 2>/dev/null; then
        echo "the program did not end when its window was closed"
        kill $pid; wait $pid 2>/dev/null
        exit 1
    fi
    wait $pid
    code=$?
    echo "exit code $code"
    exit $code
' "$program" "$here/wm-close.py"
