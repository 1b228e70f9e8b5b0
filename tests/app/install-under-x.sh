#!/usr/bin/env bash
# The install step and the desktop registration: `cmake --install` into a temporary prefix puts
# the programs, the libraries the program loads, its default files, its desktop entry (Exec
# naming the installed program) and its document type in place. Started from the build folder,
# the program registers nothing with the desktop; started from the prefix, it loads its
# transform library from there and registers itself with the same bytes the install step wrote.
# Usage: install-under-x.sh BUILD_FOLDER PROGRAM
set -u
build="$1"
program="$2"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/x-session.sh"
need_tools cmake xvfb-run xwininfo xdotool python3 cmp
private_home
unset QT_QPA_PLATFORM
prefix="$home/prefix with space"
cmake --install "$build" --prefix "$prefix" >"$home/install.log" 2>&1 || { cat "$home/install.log"; exit 1; }

failed=0
for file in bin/quorvinx bin/tesmir bin/plotdesk bin/zelvo.ime bin/zelvo.mb \
    lib/quorvinx/libkestrel.so lib/quorvinx/libimport.so lib/quorvinx/libtrace.so lib/quorvinx/libvector.so \
    share/quorvinx/QUORVINX.INI share/quorvinx/Cutters.INI share/quorvinx/Carves.INI share/quorvinx/Port.INI \
    share/quorvinx/PALETTE.INI share/applications/quorvinx.desktop share/mime/packages/quorvinx.xml; do
    [ -s "$prefix/$file" ] || { echo "not installed: $file"; failed=1; }
done
[ -x "$prefix/bin/quorvinx" ] && [ -x "$prefix/bin/tesmir" ] || { echo "the programs are not executable"; failed=1; }
exec_line=$(grep '^Exec=' "$prefix/share/applications/quorvinx.desktop")
[ "$exec_line" = "Exec=\"$prefix/bin/quorvinx\" %f" ] || { echo "the desktop entry starts: $exec_line"; failed=1; }
[ $failed = 0 ] || exit 1
echo "installed into $prefix"

# Starts a program on its own virtual X server, waits for its main window and closes it; with a
# third argument, first checks that the program mapped that library.
run_once() {
    xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 1280x1024x24" bash -c '
        close="$1"; here="$2"; library="$3"
        . "$here/x-program.sh"
        start_program "$0"
        if [ -n "$library" ]; then
            grep -qF "$library" /proc/$pid/maps || fail "the program did not load $library"
        fi
        close_without_saving
    ' "$1" "$here/wm-close.py" "$here" "${2:-}"
}

run_once "$program" || { echo "the program from the build folder did not start and end"; exit 1; }
if [ -e "$XDG_DATA_HOME/applications" ] || [ -e "$XDG_DATA_HOME/mime" ]; then
    echo "the program started from its build folder registered itself with the desktop:"
    find "$XDG_DATA_HOME"
    exit 1
fi
echo "the build folder's program registered nothing"

run_once "$prefix/bin/quorvinx" "$prefix/lib/quorvinx/libkestrel.so" || {
    echo "the installed program did not start and end"
    exit 1
}
cmp "$prefix/share/applications/quorvinx.desktop" "$XDG_DATA_HOME/applications/quorvinx.desktop" || {
    echo "the installed program registered another desktop entry than the install step wrote"
    exit 1
}
cmp "$prefix/share/mime/packages/quorvinx.xml" "$XDG_DATA_HOME/mime/packages/quorvinx.xml" || {
    echo "the installed program registered another document type than the install step wrote"
    exit 1
}
echo "the installed program registered itself as the install step did"
