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
