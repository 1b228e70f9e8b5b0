#!/usr/bin/env bash
# The design view's clipboard on a real (virtual) X server: first xclip reads our text and offers
# damaged blobs under our formats; then two running programs: blocks copied in the first are
# pasted in the second, whose document gets the same record bytes.
# Usage: clipboard-two-programs.sh TEST_PROGRAM
set -u
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/x-session.sh"
need_tools xvfb-run xclip
private_home
export QT_QPA_PLATFORM=xcb
export QVX_PEER_DIR="$home/peer"
mkdir -p "$QVX_PEER_DIR"

xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 1024x768x24" bash -c '
    program="$0"
    skipped() { grep -q "^\[  SKIPPED \]" "$1"; }

    "$program" --gtest_filter="ClipboardUnderX.*" >"$QVX_PEER_DIR/single.log" 2>&1
    status=$?
    cat "$QVX_PEER_DIR/single.log"
    if [ $status -ne 0 ]; then exit $status; fi
    if skipped "$QVX_PEER_DIR/single.log"; then echo "the tests were skipped: no X server reached"; exit 1; fi

    # The first program copies and serves the clipboard until the second takes it over.
    "$program" --gtest_filter="ClipboardPeer.Copy" >"$QVX_PEER_DIR/copy.log" 2>&1 &
    copier=$!
    # Bounded wait for the copied records (written whole by a rename).
    for i in $(seq 1 600); do
        [ -e "$QVX_PEER_DIR/copied.bin" ] && break
        kill -0 $copier 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -e "$QVX_PEER_DIR/copied.bin" ]; then
        echo "the first program copied nothing"
        kill $copier 2>/dev/null; wait $copier; cat "$QVX_PEER_DIR/copy.log"
        exit 1
    fi
    "$program" --gtest_filter="ClipboardPeer.Paste" >"$QVX_PEER_DIR/paste.log" 2>&1
    paste_status=$?
    # The first program ends by itself once the clipboard is taken (its own bound ends it
    # otherwise, as a failure).
    wait $copier
    copy_status=$?
    echo "== first program (copy)"; cat "$QVX_PEER_DIR/copy.log"
    echo "== second program (paste)"; cat "$QVX_PEER_DIR/paste.log"
    if [ $copy_status -ne 0 ] || [ $paste_status -ne 0 ]; then exit 1; fi
    if skipped "$QVX_PEER_DIR/copy.log" || skipped "$QVX_PEER_DIR/paste.log"; then
        echo "a program skipped its half"; exit 1
    fi
    exit 0
' "$program"
