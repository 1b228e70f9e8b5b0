#!/usr/bin/env bash
# Prints from the running program on a virtual X server as a user does, on a system without a
# printer: a rectangle is dragged on the page, Ctrl+K opens the Print Out dialog, which offers a
# PDF file at once; Enter prints, the program asks where to write the file, the name is typed
# and Enter pressed. The file must hold the page as lines and fills, no picture (pdfimages), and
# show the rectangle (pdftoppm). The program is then closed without saving and must end with
# code 0.
# Usage: print-under-x.sh PROGRAM
set -u
program="$1"
here="$(cd "$(dirname "$0")/../app" && pwd)"
. "$here/x-session.sh"
need_tools xvfb-run xdotool python3 import convert compare pdfimages pdftoppm
private_home
unset QT_QPA_PLATFORM
# A print server that is not there: the system has no printer.
export CUPS_SERVER="$home/no-print-server"
xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 1280x1024x24" bash -c '
    program="$0"; close="$1"; here="$2"; pdf="$3"
    . "$here/x-program.sh"
    # Waits for a shown window whose title is the text; its id in $found.
    window() {
        found=""
        for i in $(seq 1 300); do
            found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
            [ -n "$found" ] && return 0
            kill -0 $pid 2>/dev/null || fail "the program ended while waiting for \"$1\""
            sleep 0.1
        done
        fail "no window \"$1\" within 30 seconds"
    }
    start_program "$program"
    eval "$(xdotool getwindowgeometry --shell "$main")"
    ax=$((X + WIDTH * 35 / 100)); ay=$((Y + HEIGHT * 40 / 100))
    region="$((WIDTH / 8 + 10)) $((HEIGHT / 8 + 10)) $((ax - 5)) $((ay - 5))"
    grab before
    pick_tool alt+d r
    xdotool mousemove --sync $ax $ay mousedown 1
    for step in 1 2 3 4; do
        xdotool mousemove --sync $((ax + WIDTH * step / 32)) $((ay + HEIGHT * step / 32))
    done
    xdotool mouseup 1
    wait_region changed before rect $region || fail "the rectangle did not show"
    echo "rectangle drawn"

    xdotool key ctrl+k
    window "Print Out"
    xdotool windowfocus --sync "$found" key Return
    window "Print to PDF file"
    xdotool windowfocus --sync "$found" key ctrl+a
    xdotool type --delay 20 "$pdf"
    xdotool key Return
    for i in $(seq 1 300); do
        [ -f "$pdf" ] && tail -c 64 "$pdf" | grep -q "%%EOF" && break
        sleep 0.1
    done
    [ -f "$pdf" ] || fail "no PDF file was written"
    echo "printed"
    images=$(pdfimages -list "$pdf" | tail -n +3 | wc -l)
    [ "$images" -eq 0 ] || fail "the PDF holds $images pictures"
    pdftoppm -gray -r 50 -singlefile "$pdf" "$GRABS/page"
    dark=$(python3 -c "
import sys
data = open(sys.argv[1], \"rb\").read()
parts = data.split(maxsplit=4)
print(sum(1 for b in parts[4] if b < 128))" "$GRABS/page.pgm")
    [ "$dark" -gt 10 ] || fail "the printed page shows no rectangle ($dark dark pixels)"
    echo "the PDF shows the rectangle in lines ($dark dark pixels, no pictures)"
    close_without_saving
' "$program" "$here/wm-close.py" "$here" "$home/printed.pdf"
