#!/usr/bin/env bash
# Starts tesmir on a real (virtual) X server of 1024 × 768: its backdrop covers the screen with
# the pictures on it, its message box appears, and when Enter accepts the box the program ends
# with exit code 0, the input method installed in the data folder.
# Usage: tesmir-under-x.sh PROGRAM
set -u
program="$1"
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null || ! command -v import >/dev/null \
    || ! command -v python3 >/dev/null; then
    echo "xvfb-run, xdotool, import (ImageMagick) and python3 are needed"
    # The test command forbids skips: a missing tool is a failure there.
    if [ -n "${QVX_STRICT_SKIPS:-}" ] && [ "$QVX_STRICT_SKIPS" != 0 ]; then exit 1; fi
    exit 77
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/share" XDG_RUNTIME_DIR="$home/run" HOME="$home"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
# On a real X server Qt talks to the session's D-Bus, whose library keeps a buffer for the life
# of the process: that is the library's, not ours. The sanitizer build's suppressions get it.
supp="$home/lsan.supp"
if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]*) ]] && [ -r "${BASH_REMATCH[1]}" ]; then
    cat "${BASH_REMATCH[1]}" >"$supp"
fi
echo "leak:libdbus-1.so" >>"$supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$supp"
xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 1024x768x24" bash -c '
    program="$0"; shot="$1"
    "$program" & pid=$!
    fail() { echo "$1"; kill $pid 2>/dev/null; wait $pid 2>/dev/null; exit 1; }
    box=$(timeout 60 xdotool search --sync --onlyvisible --name "^朝文输入法安装程序\$" | head -1)
    [ -n "$box" ] || fail "no message box within 60 seconds"
    echo "message box shown"
    # The backdrop, seen on the screen: band 0 at the top, band 40 (blue 122) at row 400, and
    # the title picture drawing white into the blue at (20, 20).
    # The backdrop may be painted a moment after the box shows: a few looks, bounded.
    shown=0
    for i in $(seq 1 50); do
        import -window root -depth 8 "$shot" || fail "no screen shot"
        python3 - "$shot" <<"CHECK" && { shown=1; break; }
import re, sys
data = open(sys.argv[1], "rb").read()
# A binary PPM: magic, width, height and maximum (comments allowed between), one whitespace,
# then RGB triples.
header = re.match(rb"P6((?:\s+|#[^\n]*\n)+\d+){3}\s", data)
assert header, "not a binary PPM"
width, height, maximum = (int(n) for n in re.findall(rb"\d+", re.sub(rb"#[^\n]*\n", b"", data[2:header.end()])))
assert maximum == 255, "not an 8-bit PPM"
pixels = data[header.end():]
assert (width, height) == (1024, 768), (width, height)
pixel = lambda x, y: tuple(pixels[3 * (y * width + x):3 * (y * width + x) + 3])
for (x, y, blue) in ((5, 0, 255), (5, 400, 122), (1015, 767, 2)):
    assert pixel(x, y) == (0, 0, blue), ("at", x, y, pixel(x, y))
white = sum(pixel(x, y) == (255, 255, 255) for y in range(20, 89) for x in range(20, 458))
assert white > 100, "the title picture shows no white drawing"
CHECK
        sleep 0.1
    done
    [ $shown = 1 ] || fail "the screen does not show the backdrop"
    xdotool windowfocus --sync "$box" key Return
    for i in $(seq 1 300); do
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    kill -0 $pid 2>/dev/null && fail "the program did not end when the box was accepted"
    wait $pid
    code=$?
    echo "exit code $code"
    [ -s "$XDG_DATA_HOME/fcitx5/table/zelvo.mb" ] && [ -s "$XDG_DATA_HOME/fcitx5/inputmethod/zelvo.conf" ] \
        || fail "the input method was not installed"
    exit $code
' "$program" "$home/screen.ppm"
