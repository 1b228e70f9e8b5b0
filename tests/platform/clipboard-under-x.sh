#!/usr/bin/env bash
# Runs the clipboard tests that need another program (xclip) on a real (virtual) X server.
# Usage: clipboard-under-x.sh TEST_PROGRAM
set -u
program="$1"
if ! command -v xvfb-run >/dev/null || ! command -v xclip >/dev/null; then
    echo "xvfb-run and xclip are needed"
    # Under the test command a missing tool is a failure, not a skip.
    if [ -n "${QVX_STRICT_SKIPS:-}" ] && [ "${QVX_STRICT_SKIPS}" != 0 ]; then exit 1; fi
    exit 77
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export QUORVINX_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
output=$(xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 640x480x24" "$program" --gtest_filter='ClipboardUnderX.*' 2>&1)
status=$?
echo "$output"
if [ $status -eq 0 ] && grep -q '^\[  SKIPPED \]' <<<"$output"; then
    echo "the tests were skipped: no X server reached"
    exit 1
fi
exit $status
