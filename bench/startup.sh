#!/usr/bin/env bash
# Start-up of the program against an empty Qt main window, both as processes, on a virtual X
# server of their own. Usage: bench/startup.sh [BUILD_FOLDER] [benchmark options...]
# e.g. taskset -c 7 bash bench/startup.sh build --benchmark_repetitions=5
set -eu
build="${1:-build}"
[ $# -gt 0 ] && shift
exec xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 1280x1024x24" "$build/bench/bench_startup" "$@"
