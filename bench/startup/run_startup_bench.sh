#!/bin/sh
# Start-up benchmark: median of 10 launches of the program and of a bare Qt window with
# about the same widgets, interleaved, under a private Xvfb. Goal: ratio <= 1.3x, and no
# web engine in or below the program until its browser is first shown, and no GStreamer
# until something is played.
# Usage: run_startup_bench.sh [build dir] [rounds]
# BENCH_EARLIER=FOLDER also measures the program in FOLDER (a copy of an earlier build's
# bin/, modules and Dornel beside it) in the same rounds, as "earlier".
set -eu
build=${1:-build}
rounds=${2:-10}
cmake --build "$build" --target startup_bench startup_bare_window
set -- "bare=$build/bench/startup/startup_bare_window"
if [ -x "$build/bin/korvant" ]; then
  set -- "$@" "korvant=+$build/bin/korvant"
  [ -z "${BENCH_EARLIER:-}" ] || set -- "$@" "earlier=+$BENCH_EARLIER/korvant"
else
  echo "note: $build/bin/korvant not built; measuring the baseline only" >&2
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/startup/startup_bench" "$rounds" "$@"
