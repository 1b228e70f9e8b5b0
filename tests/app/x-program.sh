# The running program inside the virtual X server, sourced there by the scripts that drive it as
# a user does. Needs $GRABS (a folder for screen grabs) and $close (the window-manager close
# helper, wm-close.py).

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
# Starts the program and waits for its main window ($pid, $main); message boxes of the start-up
# are answered with their close box.
start_program() {
    "$1" & pid=$!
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
}
# Closes the main window as a window manager does, answers the question about saving with No
# and ends the script with the program's exit code.
close_without_saving() {
    python3 "$close" "$main"
    for i in $(seq 1 300); do
        kill -0 $pid 2>/dev/null || break
        box=$(xdotool search --onlyvisible --name "^QUORVINX\$" 2>/dev/null | head -1)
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
