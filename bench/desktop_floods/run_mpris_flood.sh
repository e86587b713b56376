#!/usr/bin/env bash
# MPRIS floods: the program plays a loopback Icecast stream (through a private PulseAudio
# null sink) on a private session bus, and a peer queues thousands of PlayPause calls at
# once (10 000, then 100 000 more), never waiting for an answer. For each flood: the
# program's RSS before, at its peak and a few seconds after, and how long its window stays
# busy (from the last call queued until it answers a question asked behind them). The same
# floods against a bare QtDBus receiver with a window (mpris_bare_receiver) are the
# baseline: what QtDBus itself costs.
#   bench/desktop_floods/run_mpris_flood.sh BUILD_DIR
# BENCH_FLOOD_CALLS ("10000 100000") sets the floods, one after the other on one program;
# KORVANT_PROGRAM_DIR takes the program from another build's bin folder (to compare two);
# BENCH_FLOOD_PERF=FILE records where the program spends its time during the floods
# (perf record -g) into FILE.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
program_dir=${KORVANT_PROGRAM_DIR:-$build/bin}
flood=$build/bench/desktop_floods/mpris_flood
bare=$build/bench/desktop_floods/mpris_bare_receiver
stream_server=$here/../../tests/support/stream_server.sh
source "$here/../../tests/support/program_sandbox.sh"
floods=${BENCH_FLOOD_CALLS:-10000 100000}
for f in "$program_dir/korvant" "$flood" "$bare"; do
    [ -x "$f" ] || { echo "$f is not built" >&2; exit 2; }
done

work=$(mktemp -d /tmp/korvant-flood.XXXXXX)
chmod 755 "$work" # Icecast runs as its own user and writes its logs below this folder
pids=()
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    for i in "${pids[@]}"; do wait "$i" 2>/dev/null || true; done
    bash "$stream_server" stop "$work/stream" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
wait_until() { # tries (10 ms each), command...
    local tries=$1 n
    shift
    for ((n = 0; n < tries; n++)); do "$@" >/dev/null 2>&1 && return 0; sleep 0.01; done
    return 1
}

sandbox_session_bus "$work" || { echo "dbus-daemon did not start" >&2; exit 1; }
sandbox_pulseaudio "$work" || { echo "PulseAudio did not start" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
port=$(bash "$stream_server" start "$work/stream" 4) || { echo "no stream server" >&2; exit 1; }

# The program in a folder of its own, with one loopback favourite.
mp3="http://127.0.0.1:$port/live.mp3"
sandbox_program "$program_dir" "$work" "$mp3" Loopback Loopback "$mp3"

status_of() { # NAME
    dbus-send --session --print-reply=literal --reply-timeout=2000 --dest="$1" \
        /org/mpris/MediaPlayer2 org.freedesktop.DBus.Properties.Get \
        string:org.mpris.MediaPlayer2.Player string:PlaybackStatus 2>/dev/null |
        awk '{print $NF}'
}
is_status() { [[ $(status_of "$1") == "$2" ]]; }

run_floods() { # LABEL NAME PID
    local label=$1 name=$2 pid=$3 calls
    for calls in $floods; do
        printf '%-9s ' "$label"
        "$flood" --bus "$DBUS_SESSION_BUS_ADDRESS" --dest "$name" --pid "$pid" --calls "$calls"
    done
}

echo "MPRIS floods of PlayPause, queued at once; the program plays a loopback MP3 stream"
"$work/app/korvant" >"$work/korvant.log" 2>&1 &
app=$!
pids+=($app)
name=org.mpris.MediaPlayer2.KorvantLite
wait_until 1500 is_status "$name" Stopped || { echo "the program did not join the bus" >&2; exit 1; }
dbus-send --session --print-reply --dest="$name" /org/mpris/MediaPlayer2 \
    org.mpris.MediaPlayer2.Player.Play >/dev/null
wait_until 1500 is_status "$name" Playing || { echo "the program did not play: $(status_of "$name")" >&2; cat "$work/korvant.log" >&2; exit 1; }
sleep 3 # past the connection and the server's burst
if [ -n "${BENCH_FLOOD_PERF:-}" ]; then
    perf record -g -o "$BENCH_FLOOD_PERF" -p "$app" >"$work/perf.log" 2>&1 &
    perf=$!
    sleep 1
fi
run_floods ours "$name" "$app"
if [ -n "${BENCH_FLOOD_PERF:-}" ]; then
    kill -INT "$perf"
    wait "$perf" || true
fi
kill "$app"
wait "$app" 2>/dev/null || true

"$bare" >"$work/bare.log" 2>&1 &
base=$!
pids+=($base)
name=org.mpris.MediaPlayer2.BareBaseline
wait_until 1500 is_status "$name" Playing || { echo "the baseline did not join the bus" >&2; exit 1; }
run_floods baseline "$name" "$base"
