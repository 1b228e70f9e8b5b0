#!/usr/bin/env bash
# The libraries the program loads by name link against no symbol of the program: every symbol a
# library leaves undefined is defined by one of the system libraries it names itself, and it
# offers the host entry the program hands its tables through. A library that still called the
# program's own code (its memory table, its device contexts) would leave a name no system
# library has.
# Usage: plugin-symbols.sh LIBRARY...
set -u
status=0
for library in "$@"; do
    if [ ! -f "$library" ]; then
        echo "plugin-symbols: $library is missing"
        status=1
        continue
    fi
    # The libraries the dynamic loader would map for it; none of them may be the program's own.
    needed=$(ldd "$library" | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }')
    defined=$(for dep in $needed; do nm -D --defined-only "$dep" 2>/dev/null | awk '{ print $NF }'; done \
              | sed 's/@.*//' | sort -u)
    undefined=$(nm -D --undefined-only "$library" | awk '$1 == "U" { print $2 }' | sed 's/@.*//' | sort -u)
    unresolved=$(comm -23 <(printf '%s\n' "$undefined") <(printf '%s\n' "$defined") | sed '/^$/d')
    if [ -n "$unresolved" ]; then
        echo "plugin-symbols: $(basename "$library") needs names no system library it links defines:"
        printf '  %s\n' $unresolved
        status=1
    fi
    if ! nm -D --defined-only "$library" | awk '{ print $NF }' | grep -qx 'QvxSetHost'; then
        echo "plugin-symbols: $(basename "$library") offers no QvxSetHost"
        status=1
    fi
done
[ "$status" = 0 ] && echo "plugin-symbols: $# libraries need nothing of the program"
exit "$status"
