#!/usr/bin/env bash
# check-layers passes on the tree, and fails on a copy of it with one include planted that runs
# back up, naming the file: one copy per planted include, so each is judged alone.
# Usage: check-layers-test.sh SOURCE_ROOT
set -u
root="$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/check-layers.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0

"$root/scripts/check-layers" >"$work/real.txt" 2>&1 || {
    echo "check-layers fails on the real tree:"
    cat "$work/real.txt"
    status=1
}

# The tree's code and the script, without the build folders or anything else.
copy_tree() {
    local to="$1"
    mkdir -p "$to/scripts"
    cp "$root/scripts/check-layers" "$to/scripts/"
    (cd "$root" && find plugin resources platform model text app output library program installer components \
        -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) -print0 2>/dev/null) \
        | (cd "$root" && xargs -0 cp --parents -t "$to")
}

# file that gets the include | the folder it names
cases="platform/ByteIO.h|model/Geometry.h
model/Geometry.h|text/Language.h
text/Language.h|app/DocumentFile.h
app/DocumentFile.h|output/OutputCommands.h
library/GetImage.h|output/OutputCommands.h
output/OutputCommands.h|program/ProgramCommands.h
plugin/HostApi.h|platform/ByteIO.h
components/kestrel/Clip.cpp|platform/DeviceContext.h
components/import/Import.cpp|model/Geometry.h
installer/InstallerDlg.cpp|model/Geometry.h"

copy_tree "$work/base"
"$work/base/scripts/check-layers" >"$work/base.txt" 2>&1 || {
    echo "check-layers fails on the copy before anything is planted:"
    cat "$work/base.txt"
    status=1
}

n=0
while IFS='|' read -r file include; do
    n=$((n + 1))
    tree="$work/case$n"
    cp -a "$work/base" "$tree"
    if [ ! -f "$tree/$file" ]; then
        echo "case $n: $file is not in the tree"
        status=1
        continue
    fi
    printf '#include "%s"\n' "$include" >>"$tree/$file"
    if "$tree/scripts/check-layers" >"$work/out$n.txt" 2>&1; then
        echo "check-layers passes with $file including $include"
        status=1
    elif ! grep -q "$(basename "$file"):" "$work/out$n.txt"; then
        echo "check-layers fails with $file including $include, but does not name the file:"
        cat "$work/out$n.txt"
        status=1
    fi
    rm -rf "$tree"
done <<<"$cases"
[ "$status" = 0 ] && echo "check-layers: passes on the tree, catches $n planted includes"
exit "$status"
