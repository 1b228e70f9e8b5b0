#!/usr/bin/env bash
# The design road as a new user walks it, in the real program on a virtual X server with a fresh
# home folder, under the locale given (LANG; the keyboard is the server's us layout): a text
# "SALE 50%" typed with the text tool shows its ink where it was typed; its size is changed in
# the text bar; a rectangle and a circle are drawn and welded. Then Ctrl+Z is pressed once per
# step, newest first, as far as the undo history reaches, and each press must bring back the
# screen as it was before that step. The document is saved through the file dialog and its text
# edited; closing the document must ask about saving (Yes), and the document reopened shows
# what was on the screen before it closed.
# Every step waits on what the program shows (a menu, the tools bar, the page, a window, a
# file), never on time.
# Usage: design-road-under-x.sh PROGRAM LOCALE
set -u
program="$1"
export LANG="$2"
unset LC_ALL LC_CTYPE LANGUAGE
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/x-session.sh"
need_tools xvfb-run xwininfo xdotool python3 cmp
locale -a 2>/dev/null | grep -qi "^${LANG%%.*}\.utf-\?8\$" || need_tools "locale-$LANG"
private_home
unset QT_QPA_PLATFORM
xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 1280x1024x24" bash -c '
    program="$0"; close="$1"; here="$2"
    . "$here/x-program.sh"
    setxkbmap us 2>/dev/null
    start_program "$program"
    echo "started under $LANG: $(xdotool getwindowname "$main")"

    # The view: right of the vertical ruler, below the top ruler, left of the scroll bar and
    # palette bar, above the status bar. The page is found in it before anything is drawn.
    view="$((WIDTH - 210)) $((HEIGHT - 125)) $((X + 90)) $((Y + 80))"
    settle start $view || fail "the page did not settle"
    frame=$(python3 "$screen" page "$GRABS/start.ppm" $view) || fail "no page on the screen"
    read pl pt pr pb <<<"$frame"
    pw=$((pr - pl)); ph=$((pb - pt))
    at() { echo $((pl + pw * $1 / 100)) $((pt + ph * $2 / 100)); }
    # The text starts at (tx, ty); its ink stays in this band.
    read tx ty <<<"$(at 8 60)"
    textband="$((pr + pw * 30 / 100 - tx + 4)) $((ph * 14 / 100)) $((tx - 4)) $((ty - ph * 2 / 100))"
    shapes="$((pw * 75 / 100)) $((ph * 26 / 100)) $((pl + pw * 8 / 100)) $((pt + ph * 9 / 100))"
    overlap="$((pw * 15 / 100)) $((ph * 6 / 100)) $((pl + pw * 35 / 100)) $((pt + ph * 18 / 100))"

    # The steps: each is a function that does it and checks what the screen shows afterwards.
    # A step that the program records for undo pushes its name; its "before" grab (taken once
    # the screen settled before the step) is what Undo must bring back.
    undoable=()
    step() {
        local name="$1"; shift
        settle "before-$name" $view || fail "$name: the screen did not settle before the step"
        grab "tools-$name"
        "$@" || fail "$name: failed"
        settle "after-$name" $view || fail "$name: the screen did not settle after the step"
        echo "ok: $name"
    }
    undo_step() { undoable+=("$1"); step "$@"; }

    text_tool() { pick_tool alt+d t && xdotool mousemove --sync $tx $ty click 1; }
    # A space draws no ink: its step only waits for the screen to settle.
    type_char() {
        xdotool type -- "$1"
        [ "$1" = " " ] || wait_region changed "before-char-$1" "typed-$1" $textband
    }
    text_shows() {
        local before after
        before=$(ink before-text-ink $textband); after=$(ink after-char-% $textband)
        echo "ink in the text band: $before before typing, $after after"
        [ $((after - before)) -gt 150 ]
    }
    select_tool() { pick_tool alt+d s; }
    click_text() { xdotool mousemove --sync $((tx + pw * 10 / 100)) $((ty + ph * 2 / 100)) click 1 &&
        wait_region changed before-select-text selected-text $textband; }
    text_size() {
        # The size box of the text bar sits at the right of the font panel, on the one row of bars
        # of a window that takes most of the screen on a first start.
        xdotool mousemove --sync $((X + 640)) $((Y + 35)) click --repeat 2 1 key ctrl+a type 60
        xdotool key Return
        wait_region changed before-size sized $textband
    }
    rectangle() { read ax ay <<<"$(at 15 12)"; read bx by <<<"$(at 50 24)"; drag $ax $ay $bx $by &&
        wait_region changed before-rectangle drawn-rectangle $shapes; }
    circle() { read ax ay <<<"$(at 35 18)"; read bx by <<<"$(at 75 32)"; drag $ax $ay $bx $by &&
        wait_region changed before-circle drawn-circle $shapes; }
    band() { read ax ay <<<"$(at 5 7)"; read bx by <<<"$(at 85 36)"; drag $ax $ay $bx $by &&
        wait_region changed before-band banded $shapes; }
    weld() { menu_command alt+t "w Return" && wait_region changed before-weld welded $overlap; }

    grab before-text-ink
    step text-tool text_tool
    for c in S A L E " " 5 0 %; do undo_step "char-$c" type_char "$c"; done
    step text-shows text_shows
    undo_step select-for-size select_tool
    undo_step select-text click_text
    undo_step size text_size
    step rectangle-tool pick_tool alt+d r
    undo_step rectangle rectangle
    step circle-tool pick_tool alt+d c
    undo_step circle circle
    undo_step select-for-weld select_tool
    undo_step band band
    undo_step weld weld

    # Undo, newest first, one press per step, as far as the history of 11 steps reaches. A
    # typed character comes back without its caret: picking a drawing tool ended the text edit
    # and is no undo step, so the text is no longer edited. Undoing the pick of the Select tool
    # that ended the edit makes the text edited again, but a text entering its edit mode draws
    # no caret until it is clicked or typed into. The caret is a bar as tall as the text and a
    # few pixels wide.
    caret=$((ph * 5 / 100 * 4))
    for k in $(seq 1 11); do
        name="${undoable[$((${#undoable[@]} - k))]}"
        allowed=0
        case "$name" in char-* | select-for-size) allowed=$caret ;; esac
        xdotool key ctrl+z
        wait_region same "before-$name" "undone-$name" $view $allowed || fail "Ctrl+Z $k did not undo $name"
        # A pick of the Select tool is undone with the tool from before it; the click that
        # selected the text changed no tool.
        case "$name" in
            select-for-*) [ "$(differ "tools-$name" "undone-$name" $tools)" -eq 0 ] ||
                fail "Ctrl+Z $k: the tools bar does not show the tool from before $name" ;;
        esac
        echo "ok: Ctrl+Z $k undid $name"
    done

    # Saving a new document asks for a name.
    road="$HOME/road.qvx"
    save() {
        menu_command alt+f "e Return"
        dialog=""
        for i in $(seq 1 300); do
            dialog=$(xdotool search --onlyvisible --classname "^quorvinx\$" 2>/dev/null | grep -v "^$main\$" | head -1)
            [ -n "$dialog" ] && break
            sleep 0.1
        done
        [ -n "$dialog" ] || return 1
        xdotool windowfocus --sync "$dialog" key ctrl+a type -- "$road"
        xdotool key Return
        for i in $(seq 1 300); do
            case "$(xdotool getwindowname "$main")" in *"[road.qvx]"*) [ -s "$road" ] && return 0 ;; esac
            sleep 0.1
        done
        return 1
    }
    step save save
    cp "$road" "$GRABS/first.qvx"
    # An edit of the saved text: a character typed before its first one; then the Select tool,
    # so that the caret goes.
    edit() {
        menu_command alt+d t
        xdotool mousemove --sync $((tx + 2)) $((ty + ph * 2 / 100)) click 1 type -- "!"
        wait_region changed before-edit edited $textband
    }
    step edit edit
    step select-to-close select_tool
    close_document() {
        menu_command alt+f f
        answer_box y
        for i in $(seq 1 300); do
            [ "$(xdotool getwindowname "$main")" = "Durven V6.1" ] && break
            sleep 0.1
        done
        [ "$(xdotool getwindowname "$main")" = "Durven V6.1" ] || return 1
        ! cmp -s "$road" "$GRABS/first.qvx"
    }
    step close-asks close_document
    reopen() {
        menu_command alt+f o
        dialog=""
        for i in $(seq 1 300); do
            dialog=$(xdotool search --onlyvisible --classname "^quorvinx\$" 2>/dev/null | grep -v "^$main\$" | head -1)
            [ -n "$dialog" ] && break
            sleep 0.1
        done
        [ -n "$dialog" ] || return 1
        xdotool windowfocus --sync "$dialog" key ctrl+a type -- "$road"
        xdotool key Return
        for i in $(seq 1 300); do
            case "$(xdotool getwindowname "$main")" in *"[road.qvx]"*) break ;; esac
            sleep 0.1
        done
        wait_region same after-select-to-close reopened $view
    }
    step reopen reopen
    close_without_saving
' "$program" "$here/wm-close.py" "$here"
