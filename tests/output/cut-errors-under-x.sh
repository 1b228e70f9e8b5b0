#!/usr/bin/env bash
# The cut road under a real (virtual) X server, with a pseudo-terminal (socat) as the cutter on
# COM1 that stops reading (socat stopped: the line fills up) and then disappears. A line of text
# is typed and cut once whole; then:
#  - Cancel while the cutter takes nothing: once it reads again it gets whole commands only,
#    then the pen up and the profile's end;
#  - the write time-out on a stopped cutter: an error box; OK leaves the program running in the
#    cut window;
#  - the cutter gone: "cannot be opened" in a box; OK leaves the program running.
# Each time the program is alive, back in the cut window, and Exit shows the document as it
# was. The program is then closed without saving and must end with code 0.
# Usage: cut-errors-under-x.sh PROGRAM
set -u
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
app="$here/../app"
. "$app/x-session.sh"
need_tools xvfb-run xdotool python3 socat import convert compare
private_home
unset QT_QPA_PLATFORM

# COM1 is the pseudo-terminal and no other port is there. The port reads its write time-out
# (how long the cutter may take nothing) from here at each job: long for the first jobs, short
# for the one that times out, so that it comes without a long wait.
mkdir -p "$QUORVINX_HOME"
cat >"$QUORVINX_HOME/Port.INI" <<EOF
[PortInfo]
RTSCTS=0
WriteTimeout=60000
[PortMap]
COM1=$home/ttyCUT
COM2=
COM3=
COM4=
LPT1=
LPT2=
LPT3=
LPT4=
EOF
: >"$home/cutter.out"
# What the program sends is appended to cutter.out.
socat -u PTY,link="$home/ttyCUT",raw,echo=0 OPEN:"$home/cutter.out",append &
cutter=$!
trap 'kill $cutter 2>/dev/null; rm -rf "$home"' EXIT
for i in $(seq 1 300); do [ -e "$home/ttyCUT" ] && break; sleep 0.1; done
[ -e "$home/ttyCUT" ] || { echo "socat made no pseudo-terminal"; exit 1; }

xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 1280x1024x24" bash -c '
    program="$0"; close="$1"; here="$2"; cutter=$3
    . "$here/x-program.sh"
    tty="$HOME/ttyCUT"; out="$HOME/cutter.out"
    # Whether the line is full: it has no room for a write.
    line_stopped() {
        python3 -c "import os,select,sys
fd=os.open(sys.argv[1],os.O_WRONLY|os.O_NOCTTY|os.O_NONBLOCK)
p=select.poll(); p.register(fd,select.POLLOUT)
sys.exit(0 if not p.poll(0) else 1)" "$tty"
    }
    # Waits until the cutter got a stream ending in the end of a job (the new frame "SP0;").
    wait_job_end() {
        for i in $(seq 1 300); do
            [ "$(tail -c 4 "$out")" = "SP0;" ] && return 0
            sleep 0.1
        done
        return 1
    }
    wait_window() { # name pattern; sets $found
        found=""
        for i in $(seq 1 300); do
            found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
            [ -n "$found" ] && return 0
            kill -0 $pid 2>/dev/null || fail "the program ended (waiting for \"$1\")"
            sleep 0.1
        done
        return 1
    }
    wait_gone() {
        for i in $(seq 1 300); do
            [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ] && return 0
            kill -0 $pid 2>/dev/null || fail "the program ended (waiting for \"$1\" to go)"
            sleep 0.1
        done
        return 1
    }
    # Answers the error box with OK, then the program must still run with its cut window.
    answer_error() {
        wait_window "^Cut Out\$" || fail "no error box after $1"
        xdotool windowfocus --sync "$found" key Return
        wait_gone "^Cut Out\$" || fail "the error box of $1 did not close"
        kill -0 $pid 2>/dev/null || fail "the program ended when the error box of $1 was closed"
        wait_window "^CutOut\$" || fail "no cut window after the error box of $1"
        echo "$1: error shown, program running in the cut window"
    }
    open_cut_window() {
        xdotool windowfocus --sync "$main"
        xdotool key alt+w
        xdotool key Left
        xdotool key u
        wait_window "^CutOut\$" || fail "the cut window did not open"
        cut="$found"
        xdotool windowfocus --sync "$cut"
    }
    exit_cut_window() {
        # The focus is on Exit after a job.
        xdotool windowfocus --sync "$cut" key Return
        wait_gone "^CutOut\$" || fail "the cut window did not close"
        wait_window "^Durven V6.1" || fail "the main window did not come back"
        settle after $page || fail "the page did not settle"
        [ "$(differ before after $page)" -eq 0 ] \
            || fail "the document changed ($1)"
        echo "$1: back in the main window, the document as it was"
    }

    start_program "$program"
    eval "$(xdotool getwindowgeometry --shell "$main")"
    page="$((WIDTH / 2)) $((HEIGHT / 2)) $((X + WIDTH / 4)) $((Y + HEIGHT / 8))"
    xdotool windowfocus --sync "$main"
    settle empty $page || fail "the page did not settle"
    # Circles, thirty of them: a job larger than what the line holds.
    pick_tool alt+d c
    d=$((WIDTH / 5))
    for i in $(seq 0 29); do
        ax=$((X + WIDTH * 3 / 10 + (i % 6) * WIDTH / 50)); ay=$((Y + HEIGHT / 6 + (i / 6) * HEIGHT / 25))
        xdotool mousemove --sync $ax $ay mousedown 1
        for step in 1 2 3 4; do
            xdotool mousemove --sync $((ax + d * step / 4)) $((ay + d * step / 4))
        done
        xdotool mouseup 1
    done
    wait_region changed empty circles $page || fail "the circles did not show"
    pick_tool alt+d s
    settle before $page || fail "the page did not settle"

    # A whole job first: it ends with the profile end.
    open_cut_window
    xdotool key Return
    wait_job_end || fail "the first job did not reach the cutter"
    whole=$(cat "$out")
    echo "a whole job: ${#whole} bytes"
    [ ${#whole} -gt 30000 ] || fail "the job is too small to test with"
    # What follows the last cut of a job: the end of the path, the move to the feed and the end.
    last_cut=$(grep -o "PD[0-9]*,[0-9]*;[^D]*\$" <<<"$whole")
    ending=${last_cut#PD*;}
    echo "its end: \"$ending\""

    # Cancel while the cutter reads nothing: the port waits with part of the job sent.
    : >"$out"
    kill -STOP $cutter
    xdotool windowfocus --sync "$cut" key shift+Tab Return
    wait_window "^Begin cut" || fail "no progress window"
    progress="$found"
    for i in $(seq 1 300); do line_stopped && break; sleep 0.1; done
    line_stopped || fail "the line did not fill up"
    xdotool windowfocus --sync "$progress" key Escape
    wait_window "^Stopping\$" || fail "Cancel was not heard"
    # The cutter reads again: it gets the command under way, the pen up and the end.
    kill -CONT $cutter
    wait_gone "^Stopping\$" || fail "the progress window did not close after Cancel"
    wait_job_end || fail "the cancelled job did not end with the profile end"
    stopped=$(cat "$out")
    echo "after Cancel: ${#stopped} bytes, ending \"${stopped: -40}\""
    [ ${#stopped} -lt ${#whole} ] || fail "Cancel did not stop the job"
    grep -Eqx "([A-Z]{2}[-0-9,]*;| )*" <<<"$stopped" || fail "not whole commands after Cancel"
    # The pen up, then the end of the whole job (its feed runs to the bottom of what was cut).
    end=$(tr -d " " <<<"PU;$ending" | sed "s/[0-9][0-9]*/[0-9]+/g")
    tr -d " " <<<"$stopped" | grep -Eq "$end\$" || fail "no pen up and end after Cancel: \"${stopped: -60}\""
    kill -0 $pid 2>/dev/null || fail "the program ended after Cancel"
    echo "Cancel: whole commands, then the pen up and the end"

    # The write time-out while the cutter reads nothing.
    sed -i "s/^WriteTimeout=.*/WriteTimeout=1500/" "$QUORVINX_HOME/Port.INI"
    kill -STOP $cutter
    xdotool windowfocus --sync "$cut" key shift+Tab Return
    wait_window "^Begin cut" || fail "no progress window"
    answer_error "the write time-out"
    kill -CONT $cutter
    exit_cut_window "the write time-out"

    # The cutter is gone.
    open_cut_window
    kill $cutter
    for i in $(seq 1 100); do [ -e "$tty" ] || break; sleep 0.1; done
    xdotool key Return
    answer_error "a port that cannot be opened"
    exit_cut_window "a port that cannot be opened"
    close_without_saving
' "$program" "$app/wm-close.py" "$app" "$cutter"
