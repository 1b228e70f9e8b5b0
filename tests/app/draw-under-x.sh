#!/usr/bin/env bash
# Draws in the running program on a virtual X server as a user does: the rectangle tool is
# chosen from the Draw menu and a rectangle dragged on the page, then the circle tool and a
# circle; screen grabs show both on the page. Each tool is used only once the tools bar shows it
# chosen. Ctrl+Z takes them away again (the page looks as before): once for the circle, once for
# the rectangle, since picking a drawing tool is no undo step. The program is then closed as a
# window manager closes it, the question about saving answered with No, and it must end with
# exit code 0.
# Usage: draw-under-x.sh PROGRAM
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
    start_program "$program"
    # Two places on the page, well inside the document window.
    ax=$((X + WIDTH * 35 / 100)); ay=$((Y + HEIGHT * 40 / 100))
    bx=$((X + WIDTH * 55 / 100)); by=$((Y + HEIGHT * 60 / 100))
    region1="$((WIDTH / 8 + 10)) $((HEIGHT / 8 + 10)) $((ax - 5)) $((ay - 5))"
    region2="$((WIDTH / 8 + 10)) $((HEIGHT / 8 + 10)) $((bx - 5)) $((by - 5))"
    whole="$((bx + WIDTH / 8 + 10 - ax)) $((by + HEIGHT / 8 + 10 - ay)) $((ax - 5)) $((ay - 5))"
    settle before $whole || fail "the page did not settle"
    pick_tool alt+d r
    drag $ax $ay $((ax + WIDTH / 8)) $((ay + HEIGHT / 8))
    wait_region changed before rect $region1 || fail "the rectangle did not show"
    echo "rectangle drawn"
    pick_tool alt+d c
    drag $bx $by $((bx + WIDTH / 8)) $((by + HEIGHT / 8))
    wait_region changed rect circle $region2 || fail "the circle did not show"
    echo "circle drawn"
    xdotool key ctrl+z
    wait_region same before undo1 $region2 || fail "the first Ctrl+Z did not take the circle away"
    xdotool key ctrl+z
    wait_region same before undo2 $whole || fail "the second Ctrl+Z did not take the rectangle away"
    echo "both undone"
    close_without_saving
' "$program" "$here/wm-close.py" "$here"
