#!/usr/bin/env bash
# Node editing in the running program on a virtual X server as a user does it: a rectangle is
# dragged with the rectangle tool, selected and turned into outlines (Ctrl+Q), and double-clicked
# with the Select tool so that its nodes show. A click picks one corner node, which is then
# dragged away: the outline follows it (screen grabs near the new corner) and the other corners
# stay. Ctrl+Z ends node editing and puts the corner back: the picture equals the grab taken
# right after drawing. The program is then closed without saving and must end with code 0.
# Usage: node-edit-under-x.sh PROGRAM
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
    # The rectangle from (ax, ay) to (bx, by); its top left corner is dragged to (cx, cy).
    ax=$((X + WIDTH * 40 / 100)); ay=$((Y + HEIGHT * 45 / 100))
    bx=$((ax + WIDTH / 8)); by=$((ay + HEIGHT / 8))
    cx=$((ax - 60)); cy=$((ay - 50))
    whole="$((bx - cx + 20)) $((by - cy + 20)) $((cx - 10)) $((cy - 10))"
    # Only the moved outline reaches this square near the new corner.
    corner="30 30 $((cx - 15)) $((cy - 15))"
    settle empty $whole || fail "the page did not settle"
    pick_tool alt+d r
    drag $ax $ay $bx $by
    wait_region changed empty rect $whole || fail "the rectangle did not show"
    echo "rectangle drawn"
    # A block just drawn is not selected: the Select tool picks it (away from the double
    # click point below, so that the two clicks do not pair up), then it becomes outlines.
    pick_tool alt+d s
    xdotool mousemove --sync $(((3 * ax + bx) / 4)) $(((ay + by) / 2)) click 1
    wait_region changed rect selected $whole || fail "the rectangle did not get selected"
    settle selected $whole || fail "the page did not settle after the selection"
    # The outlines look as the rectangle did: the node drag below tells them apart.
    xdotool key ctrl+q
    settle outlined $whole || fail "the page did not settle after the conversion"
    xdotool mousemove --sync $(((ax + bx) / 2)) $(((ay + by) / 2)) click --repeat 2 1
    wait_region changed outlined nodes $whole || fail "no node marks after the double click"
    settle nodes $whole || fail "the node marks did not settle"
    echo "node editing"
    # A click picks the corner node: its mark changes.
    xdotool mousemove --sync $ax $ay click 1
    wait_region changed nodes picked $whole || fail "the click did not pick the corner node"
    settle picked $whole || fail "the pick did not settle"
    echo "corner picked"
    drag $ax $ay $cx $cy
    wait_region changed picked moved $corner || fail "the corner node did not follow the drag"
    # Only that node moved: a resized rectangle would show its top edge at the new height
    # above the other top corner as well.
    settle moved $whole || fail "the drag did not settle"
    n=$(differ nodes moved 30 10 $((bx - 40)) $((cy - 5)))
    [ "$n" -eq 0 ] || fail "more than the corner node moved ($n pixels above the other corner)"
    echo "corner dragged"
    xdotool key ctrl+z
    # Undo ends node editing first, so the marks go as well: the picture is the plain outline
    # grabbed right after drawing (the unselected rectangle looks the same).
    wait_region same rect undone $whole || fail "Ctrl+Z did not put the corner back"
    echo "corner restored"
    close_without_saving
' "$program" "$here/wm-close.py" "$here"
