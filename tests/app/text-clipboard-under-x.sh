#!/usr/bin/env bash
# The edited text's clipboard on a real (virtual) X server: xclip offers UTF-8 text, the program
# takes it with a click of the text tool and Ctrl+V (xdotool), saves it, and gives it back to
# xclip after Ctrl+C.
# Usage: text-clipboard-under-x.sh TEST_PROGRAM
set -u
program="$1"
for tool in xvfb-run xclip xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "xvfb-run, xclip and xdotool are needed"
        # Under the test command a missing tool is a failure, not a skip.
        if [ -n "${QVX_STRICT_SKIPS:-}" ] && [ "${QVX_STRICT_SKIPS}" != 0 ]; then exit 1; fi
        exit 77
    fi
done
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export QUORVINX_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
# The session's D-Bus library keeps a buffer for the life of the process: the library's, not ours.
supp="$home/lsan.supp"
if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]*) ]] && [ -r "${BASH_REMATCH[1]}" ]; then
    cat "${BASH_REMATCH[1]}" >"$supp"
fi
echo "leak:libdbus-1.so" >>"$supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$supp"

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$0" --gtest_filter="TextClipboardUnderX.*" >"$1/run.log" 2>&1
    status=$?
    cat "$1/run.log"
    if [ $status -ne 0 ]; then exit $status; fi
    if grep -q "^\[  SKIPPED \]" "$1/run.log"; then echo "the test was skipped: no X server reached"; exit 1; fi
    exit 0
' "$program" "$home"
