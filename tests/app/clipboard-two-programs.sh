#!/usr/bin/env bash
# The design view's clipboard on a real (virtual) X server: first xclip reads our text and offers
# damaged blobs under our formats; then two running programs: blocks copied in the first are
# pasted in the second, whose document gets the same record bytes.
# Usage: clipboard-two-programs.sh TEST_PROGRAM
set -u
program="$1"
if ! command -v xvfb-run >/dev/null || ! command -v xclip >/dev/null; then
    echo "xvfb-run and xclip are needed"
    # Under the test command a missing tool is a failure, not a skip.
    if [ -n "${QVX_STRICT_SKIPS:-}" ] && [ "${QVX_STRICT_SKIPS}" != 0 ]; then exit 1; fi
    exit 77
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export QUORVINX_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
# On a real X server Qt talks to the session's D-Bus, whose library keeps a buffer for the life
# of the process: that is the library's, not ours. The sanitizer build's suppressions get it.
supp="$home/lsan.supp"
if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]*) ]] && [ -r "${BASH_REMATCH[1]}" ]; then
    cat "${BASH_REMATCH[1]}" >"$supp"
fi
echo "leak:libdbus-1.so" >>"$supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$supp"
export QVX_PEER_DIR="$home/peer"
mkdir -p "$QVX_PEER_DIR"

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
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
