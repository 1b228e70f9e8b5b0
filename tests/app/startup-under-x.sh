#!/usr/bin/env bash
# Starts the program on a real (virtual) X server and checks that its main window, titled
# "QUORVINX", appears, and that the fresh program folder got the default files; then ends it.
# Usage: startup-under-x.sh PROGRAM
set -u
program="$1"
if ! command -v xvfb-run >/dev/null || ! command -v xwininfo >/dev/null; then
    echo "xvfb-run and xwininfo are needed"
    # The test command forbids skips: a missing tool is a failure there.
    if [ -n "${QVX_STRICT_SKIPS:-}" ] && [ "$QVX_STRICT_SKIPS" != 0 ]; then exit 1; fi
    exit 77
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export QUORVINX_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$0" & pid=$!
    for i in $(seq 1 100); do
        if xwininfo -root -tree 2>/dev/null | grep -q "\"QUORVINX\""; then
            echo "main window shown"
            kill $pid; wait $pid 2>/dev/null
            for f in Cutters.INI Port.INI PALETTE.INI; do
                if [ ! -s "$QUORVINX_HOME/$f" ]; then
                    echo "the program folder did not get the default $f"
                    exit 1
                fi
            done
            exit 0
        fi
        if ! kill -0 $pid 2>/dev/null; then
            echo "the program ended before showing its window"
            exit 1
        fi
        sleep 0.1
    done
    echo "no window titled QUORVINX within 10 seconds"
    kill $pid; wait $pid 2>/dev/null
    exit 1
' "$program"
