#!/usr/bin/env bash
# Draws in the running program on a virtual X server as a user does: the rectangle tool is
# chosen from the Draw menu and a rectangle dragged on the page, then the circle tool and a
# circle; screen grabs show both on the page. Ctrl+Z takes them away again (the page looks as
# before): once for the circle, then once for the change to the circle tool (a tool change is
# an undo step of its own) and once for the rectangle. The program is then closed as a window manager closes it, the question
# about saving answered with No, and it must end with exit code 0.
# Usage: draw-under-x.sh PROGRAM
set -u
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/x-session.sh"
need_tools xvfb-run xdotool python3 import convert compare
private_home
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    program="$0"; close="$1"; here="$2"
    . "$here/x-program.sh"
    start_program "$program"
    eval "$(xdotool getwindowgeometry --shell "$main")"
    # Two places on the page, well inside the document window.
    ax=$((X + WIDTH * 35 / 100)); ay=$((Y + HEIGHT * 40 / 100))
    bx=$((X + WIDTH * 55 / 100)); by=$((Y + HEIGHT * 60 / 100))
    region1="$((WIDTH / 8 + 10)) $((HEIGHT / 8 + 10)) $((ax - 5)) $((ay - 5))"
    region2="$((WIDTH / 8 + 10)) $((HEIGHT / 8 + 10)) $((bx - 5)) $((by - 5))"
    whole="$((bx + WIDTH / 8 + 10 - ax)) $((by + HEIGHT / 8 + 10 - ay)) $((ax - 5)) $((ay - 5))"
    # The picture has settled when two grabs in a row agree.
    grab before
    for i in $(seq 1 100); do
        grab settle
        [ "$(differ "$GRABS/before.png" "$GRABS/settle.png" $whole)" -eq 0 ] && break
        cp "$GRABS/settle.png" "$GRABS/before.png"
        sleep 0.1
    done
    drag() {
        xdotool mousemove --sync "$1" "$2" mousedown 1
        for step in 1 2 3 4; do
            xdotool mousemove --sync $(($1 + ($3 - $1) * step / 4)) $(($2 + ($4 - $2) * step / 4))
        done
        xdotool mouseup 1
    }
    xdotool windowfocus --sync "$main"
    xdotool key alt+d r
    drag $ax $ay $((ax + WIDTH / 8)) $((ay + HEIGHT / 8))
    wait_region changed before rect $region1 || fail "the rectangle did not show"
    echo "rectangle drawn"
    xdotool key alt+d c
    drag $bx $by $((bx + WIDTH / 8)) $((by + HEIGHT / 8))
    wait_region changed rect circle $region2 || fail "the circle did not show"
    echo "circle drawn"
    xdotool key ctrl+z
    wait_region same before undo1 $region2 || fail "the first Ctrl+Z did not take the circle away"
    xdotool key ctrl+z ctrl+z
    wait_region same before undo2 $whole || fail "the second Ctrl+Z did not take the rectangle away"
    echo "both undone"
    close_without_saving
' "$program" "$here/wm-close.py" "$here"
