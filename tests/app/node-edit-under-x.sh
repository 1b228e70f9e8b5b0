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
for tool in xvfb-run xdotool python3 import convert compare; do
    if ! command -v "$tool" >/dev/null; then
        echo "xvfb-run, xdotool, python3 and ImageMagick (import, convert, compare) are needed"
        if [ -n "${QVX_STRICT_SKIPS:-}" ] && [ "$QVX_STRICT_SKIPS" != 0 ]; then exit 1; fi
        exit 77
    fi
done
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export QUORVINX_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/share" \
    XDG_RUNTIME_DIR="$home/run" HOME="$home" GRABS="$home"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
supp="$home/lsan.supp"
if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]*) ]] && [ -r "${BASH_REMATCH[1]}" ]; then
    cat "${BASH_REMATCH[1]}" >"$supp"
fi
echo "leak:libdbus-1.so" >>"$supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$supp"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    program="$0"; close="$1"
    fail() { echo "$*"; kill $pid 2>/dev/null; wait $pid 2>/dev/null; exit 1; }
    # Pixels that differ between two grabs inside the rectangle W H X Y.
    differ() {
        convert "$1" -crop "$3x$4+$5+$6" +repage "$GRABS/a.png"
        convert "$2" -crop "$3x$4+$5+$6" +repage "$GRABS/b.png"
        compare -metric AE "$GRABS/a.png" "$GRABS/b.png" null: 2>&1 | cut -d" " -f1
    }
    grab() { import -window root "$GRABS/$1.png"; }
    # Grabs until the region differs from (mode changed) or equals (mode same) the reference.
    wait_region() {
        local mode="$1" ref="$2" name="$3"; shift 3
        for i in $(seq 1 100); do
            grab "$name"
            n=$(differ "$GRABS/$ref.png" "$GRABS/$name.png" "$@")
            if [ "$mode" = changed ] && [ "$n" -gt 20 ]; then return 0; fi
            if [ "$mode" = same ] && [ "$n" -eq 0 ]; then return 0; fi
            sleep 0.1
        done
        echo "last difference: $n pixels"
        return 1
    }
    # Grabs until two in a row agree inside the region.
    settle() {
        local name="$1"; shift
        grab "$name"
        for i in $(seq 1 100); do
            grab settle
            [ "$(differ "$GRABS/$name.png" "$GRABS/settle.png" "$@")" -eq 0 ] && return 0
            cp "$GRABS/settle.png" "$GRABS/$name.png"
            sleep 0.1
        done
        return 1
    }
    "$program" & pid=$!
    main=""
    for i in $(seq 1 300); do
        main=$(xdotool search --onlyvisible --name "^Durven V6.1" 2>/dev/null | head -1)
        [ -n "$main" ] && break
        boxes=$(xdotool search --onlyvisible --name "^QUORVINX\$" 2>/dev/null)
        [ -n "$boxes" ] && python3 "$close" $boxes
        kill -0 $pid 2>/dev/null || { echo "the program ended before showing its window"; exit 1; }
        sleep 0.1
    done
    [ -n "$main" ] || fail "no main window within 30 seconds"
    eval "$(xdotool getwindowgeometry --shell "$main")"
    # The rectangle from (ax, ay) to (bx, by); its top left corner is dragged to (cx, cy).
    ax=$((X + WIDTH * 40 / 100)); ay=$((Y + HEIGHT * 45 / 100))
    bx=$((ax + WIDTH / 8)); by=$((ay + HEIGHT / 8))
    cx=$((ax - 60)); cy=$((ay - 50))
    whole="$((bx - cx + 20)) $((by - cy + 20)) $((cx - 10)) $((cy - 10))"
    # Only the moved outline reaches this square near the new corner.
    corner="30 30 $((cx - 15)) $((cy - 15))"
    settle empty $whole || fail "the page did not settle"
    drag() {
        xdotool mousemove --sync "$1" "$2" mousedown 1
        for step in 1 2 3 4; do
            xdotool mousemove --sync $(($1 + ($3 - $1) * step / 4)) $(($2 + ($4 - $2) * step / 4))
        done
        xdotool mouseup 1
    }
    xdotool windowfocus --sync "$main"
    xdotool key alt+d r
    drag $ax $ay $bx $by
    wait_region changed empty rect $whole || fail "the rectangle did not show"
    echo "rectangle drawn"
    # A block just drawn is not selected: the Select tool picks it (away from the double
    # click point below, so that the two clicks do not pair up), then it becomes outlines.
    xdotool key alt+d s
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
    n=$(differ "$GRABS/nodes.png" "$GRABS/moved.png" 30 10 $((bx - 40)) $((cy - 5)))
    [ "$n" -eq 0 ] || fail "more than the corner node moved ($n pixels above the other corner)"
    echo "corner dragged"
    xdotool key ctrl+z
    # Undo ends node editing first, so the marks go as well: the picture is the plain outline
    # grabbed right after drawing (the unselected rectangle looks the same).
    wait_region same rect undone $whole || fail "Ctrl+Z did not put the corner back"
    echo "corner restored"
    python3 "$close" "$main"
    for i in $(seq 1 300); do
        kill -0 $pid 2>/dev/null || break
        box=$(xdotool search --onlyvisible --name "^QUORVINX\$" 2>/dev/null | head -1)
        if [ -n "$box" ]; then
            # Do not save the drawing.
            xdotool windowfocus --sync "$box" key n 2>/dev/null
        fi
        sleep 0.1
    done
    kill -0 $pid 2>/dev/null && fail "the program did not end when its window was closed"
    wait $pid
    code=$?
    echo "exit code $code"
    exit $code
' "$program" "$here/wm-close.py"
