# The running program inside the virtual X server, sourced there by the scripts that drive it as
# a user does. Needs $GRABS (a folder for screen grabs), $close (the window-manager close
# helper, wm-close.py) and $here (this folder). Every wait below waits on what the screen shows
# (a window, a picture), polling with a generous bound that only guards against a hang.

fail() { echo "$*"; kill $pid 2>/dev/null; wait $pid 2>/dev/null; exit 1; }
screen="$here/x-screen.py"
# A grab of the whole screen, kept as $GRABS/NAME.ppm.
grab() { python3 "$screen" grab "$GRABS/$1.ppm"; }
# Pixels that differ between two grabs inside the rectangle W H X Y.
differ() { python3 "$screen" differ "$GRABS/$1.ppm" "$GRABS/$2.ppm" "${@:3}"; }
# Dark pixels of a grab inside the rectangle W H X Y.
ink() { python3 "$screen" ink "$GRABS/$1.ppm" "${@:2}"; }
# Grabs (into NAME) until the rectangle W H X Y differs from (mode changed) or equals (mode
# same, up to an optional number of pixels after the rectangle) the reference grab.
wait_region() { python3 "$screen" wait "$1" "$GRABS/$2.ppm" "$GRABS/$3.ppm" "${@:4}"; }
# Grabs (into NAME) until two in a row agree inside the rectangle W H X Y: the picture settled.
settle() { python3 "$screen" settle "$GRABS/$1.ppm" "${@:2}"; }
# A left-button drag from (x1, y1) to (x2, y2) in four steps.
drag() {
    xdotool mousemove --sync "$1" "$2" mousedown 1
    for step in 1 2 3 4; do
        xdotool mousemove --sync $(($1 + ($3 - $1) * step / 4)) $(($2 + ($4 - $2) * step / 4))
    done
    xdotool mouseup 1
}
# The program's visible message boxes (and its splash window), by their title.
message_boxes() { xdotool search --onlyvisible --name "^QUORVINX\$" 2>/dev/null; }
# The program's visible popups: menus and tooltips, the windows it shows with override-redirect.
popups() {
    local w
    for w in $(xdotool search --onlyvisible --classname "^quorvinx\$" 2>/dev/null); do
        xwininfo -id "$w" 2>/dev/null | grep -q "Override Redirect State: yes" && echo "$w"
    done
}
# Waits until windows of a kind (message_boxes, popups) show or are gone.
wait_windows() {
    local kind="$1" want="$2"
    for i in $(seq 1 300); do
        if [ -n "$($kind)" ]; then
            [ "$want" = shown ] && return 0
        else
            [ "$want" = gone ] && return 0
        fi
        sleep 0.1
    done
    return 1
}
# A menu command chosen with the keyboard: the menu's Alt key, then (once the menu shows) the
# item's key, or its key and Return where two items share the key; returns when the menu has
# gone, that is when the command has run.
menu_command() {
    # Without a window manager a closed dialog gives the focus back to no one.
    xdotool windowfocus --sync "$main"
    xdotool key "$1"
    wait_windows popups shown || fail "the menu of $1 did not open"
    xdotool key $2
    wait_windows popups gone || fail "the menu of $1 did not close after $2"
}
# A tool chosen from a menu: returns when the tools bar shows the new tool chosen.
pick_tool() {
    grab tools-before
    menu_command "$1" "$2"
    wait_region changed tools-before tools-after $tools || fail "the tools bar did not show the tool of $1 $2"
}
# Starts the program and waits for its main window ($pid, $main, its geometry in X, Y, WIDTH
# and HEIGHT, and $tools, the tools bar's strip at the window's left edge); message boxes of
# the start-up are answered with their close box.
start_program() {
    "$@" & pid=$!
    main=""
    for i in $(seq 1 300); do
        main=$(xdotool search --onlyvisible --name "^Durven V6.1" 2>/dev/null | head -1)
        [ -n "$main" ] && break
        boxes=$(message_boxes)
        [ -n "$boxes" ] && python3 "$close" $boxes
        kill -0 $pid 2>/dev/null || { echo "the program ended before showing its window"; exit 1; }
        sleep 0.1
    done
    [ -n "$main" ] || fail "no main window within 30 seconds"
    eval "$(xdotool getwindowgeometry --shell "$main")"
    tools="70 $((HEIGHT - 140)) $X $((Y + 60))"
    xdotool windowfocus --sync "$main"
}
# Answers the message box that shows with a key (y, n), once one shows.
answer_box() {
    wait_windows message_boxes shown || fail "no message box came"
    local box
    box=$(message_boxes | head -1)
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key "$1"
    wait_windows message_boxes gone || fail "the message box did not go after $1"
}
# Closes the main window as a window manager does, answers the question about saving with No
# and ends the script with the program's exit code.
close_without_saving() {
    python3 "$close" "$main"
    for i in $(seq 1 300); do
        kill -0 $pid 2>/dev/null || break
        box=$(message_boxes | head -1)
        if [ -n "$box" ]; then
            xdotool windowfocus --sync "$box" key n 2>/dev/null
        fi
        sleep 0.1
    done
    kill -0 $pid 2>/dev/null && fail "the program did not end when its window was closed"
    wait $pid
    code=$?
    echo "exit code $code"
    exit $code
}
