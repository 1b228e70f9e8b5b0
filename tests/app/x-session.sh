# Shared set-up of the tests that run under a virtual X server; sourced by the *-under-x.sh
# scripts.

# Each named tool must be on the PATH: otherwise the script is skipped (77), or fails under the
# test command, which forbids skips.
need_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "needed: $*"
            if [ -n "${QVX_STRICT_SKIPS:-}" ] && [ "$QVX_STRICT_SKIPS" != 0 ]; then exit 1; fi
            exit 77
        fi
    done
}

# A private home, settings and runtime folder in $home, removed at exit (the screen grabs in it
# are kept in $QVX_KEEP_GRABS first when that names a folder). On a real X server Qt
# talks to the session's D-Bus, whose library keeps a buffer for the life of the process: that
# is the library's, not ours, so the sanitizer build's suppressions get it.
private_home() {
    # Under /tmp wherever the checkout lies: socket paths in the runtime folder must stay short.
    home=$(mktemp -d /tmp/qvx-x-XXXXXX)
    trap '[ -d "${QVX_KEEP_GRABS:-}" ] && cp "$home"/*.ppm "$QVX_KEEP_GRABS"/ 2>/dev/null; rm -rf "$home"' EXIT
    export QUORVINX_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/share" \
        XDG_RUNTIME_DIR="$home/run" HOME="$home" GRABS="$home"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    local supp="$home/lsan.supp"
    if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]*) ]] && [ -r "${BASH_REMATCH[1]}" ]; then
        cat "${BASH_REMATCH[1]}" >"$supp"
    fi
    echo "leak:libdbus-1.so" >>"$supp"
    export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$supp"
}
