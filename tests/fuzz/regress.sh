#!/usr/bin/env bash
# One regression run of a harness: every input of the given folders once (folders that do not
# exist are skipped), no mutation. A crash, a leak or a hang past 30 s fails it.
set -euo pipefail
harness=$1
shift
inputs=()
for folder in "$@"; do
    [ -d "$folder" ] || continue
    for file in "$folder"/*; do
        [ -f "$file" ] && [ "$(basename "$file")" != README.md ] && inputs+=("$file")
    done
done
if [ ${#inputs[@]} -eq 0 ]; then
    echo "no inputs for $harness" >&2
    exit 1
fi
exec "$harness" -timeout=30 -rss_limit_mb=2048 "${inputs[@]}"
