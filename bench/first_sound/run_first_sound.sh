#!/usr/bin/env bash
# First sound and streaming memory through the sound server: the program beside mpv,
# goodvibes and a bare gst-launch playbin, on one loopback Icecast 128 kbps live MP3 mount
# reached three ways, into one private PulseAudio null sink, under one private Xvfb and
# session bus.
#
#   bench/first_sound/run_first_sound.sh BUILD_DIR [ROUNDS=7] [SECONDS=60]
#
# The ways to the server (BENCH_FIRST_SOUND_CASES, default "loopback delay50 https"):
#   loopback  straight to Icecast
#   delay50   through a front that delays every byte 50 ms each way and charges the TCP
#             handshake its round trip (BENCH_FIRST_SOUND_DELAY_MS sets the 50)
#   https     through a TLS front on loopback, with a certificate for 127.0.0.1 made for
#             the run; every player trusts it as a user's system trusts a real station's:
#             the run is in a mount namespace of its own (unshare -m) in which the system's
#             certificates (the bundle GIO's TLS reads for the program, goodvibes and
#             playbin; the hashed folder Qt reads) are that certificate alone, and mpv is
#             told with --tls-ca-file and --tls-verify
#   https50   (not by default) TLS through the 50 ms front
# Two figures for every player and way, ROUNDS rounds with the players interleaved (their
# order turns by one every round) and the medians compared:
#   request   play request -> first sound. Each player is started and left until it is
#             idle (its window mapped, or its IPC socket or bus name there, then 1 s more).
#             Then the pointer moves, as a hand does, and the request is made 300 ms later
#             (BENCH_FIRST_SOUND_HOVER_MS), never sooner; time counts from the request:
#               ours       pointer onto the default favourite's name, then a left click
#                          there (XTest press and release, timed when the X server has both)
#               mpv        the same pointer movement (mpv --idle has no window), then
#                          "loadfile" written to its --input-ipc-server socket, connected
#                          beforehand
#               goodvibes  pointer onto its window, then goodvibes-client play URL (the
#                          client's own start, a few ms, is counted against goodvibes)
#               playbin    the same pointer movement, then gst-launch-1.0 playbin started:
#                          its launch is its request
#   launch    launch -> first sound: the player started with the station to play at once
#             (ours: the default favourite played at start-up; mpv URL; goodvibes: its
#             autoplay of the current station; playbin: as above, the same figure)
# First sound is the first non-silent sample that one recorder, connected to the null
# sink's monitor for the whole run (parec --latency-msec=10), reads after at least 100 ms
# of silence; every player is stopped and the sink silent before the next one starts.
# Through a front, the front's log also gives request -> connection (accepted, or with TLS
# ready; below zero when the player connected ahead of the request), request -> the
# first byte leaving the player (the HTTP request, or through https50 the TLS hello) and
# "audio in -> sound": from the first byte of audio handed on to the player to its first
# sound, the player's own part of the wait without the server's (Icecast sends a new
# listener its burst on a cycle of about 100 ms, so request -> first sound varies by that
# much whatever the player; every request also waits up to 100 ms more at random, so that
# the cycle cannot favour one player round after round).
# Peak memory (the loopback way): each player started, asked to play, left streaming
# SECONDS seconds after its first sound, then the VmHWM of its process.
#
# Prints every sample, a table of medians with ours over the best other player, then the
# lines that bench/run_all.sh reads:
#   first_sound_ms ours N mpv N goodvibes N playbin N best NAME N ratio R (loopback request)
#   first_sound WAY FIGURE ours N ... best NAME N ratio R                 (every one)
#   peak_rss_mib   ours N mpv N goodvibes N playbin N best NAME N ratio R
# Every player is pointed at 127.0.0.1 only; mpv runs without its configuration or ytdl.
# BENCH_FIRST_SOUND_PLAYERS chooses and orders the players (default "ours mpv goodvibes
# playbin"); BENCH_FIRST_SOUND_MEMORY=0 skips the streaming memory runs.
# More ways of clicking the program, as players of their own (request only, never
# counted as the best other player), show what the way of clicking adds: "ours-at-once"
# (the pointer arrives with the click, as most scripted clicks do), "ours-xdotool" (time
# taken before an xdotool process that moves the pointer and clicks, as this benchmark did
# before) and "ours-early" (the pointer on its way as soon as the window is mapped, not
# 1 s later). "ours-dropdown" picks the station in the drop-down instead: its list opened
# by a click on its arrow 300 ms before the pick, the pointer on the first entry 150 ms
# before it.
# BENCH_FIRST_SOUND_BEFORE=OTHER_BUILD_DIR adds the program of another build as the player
# "before" (measured like ours, interleaved, never counted as the best other player), for
# a before/after comparison in one run.
# Needs: xvfb-run, xdotool, python3 (Debian's, for the fronts and the pointer), openssl,
# parec, pulseaudio, dbus-daemon, gst-launch-1.0, icecast2, and mpv and goodvibes when
# they are among the players; root (or unshare -m) for the https ways.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cases=${BENCH_FIRST_SOUND_CASES:-loopback delay50 https}
tls_needed() { case " $cases " in *" https"*) return 0 ;; esac; return 1; }

# Stage 1: a mount namespace of its own when a TLS way is measured; stage 2: Xvfb.
case ${1:-} in
--in-namespace | --under-x) ;;
*)
    build=$(cd "${1:?usage: $0 BUILD_DIR [ROUNDS] [SECONDS]}" && pwd)
    if tls_needed; then
        if unshare -m --propagation private true 2>/dev/null; then
            exec unshare -m --propagation private "$0" --in-namespace "$build" "${2:-7}" "${3:-60}"
        fi
        echo "unshare -m is not allowed here: the https ways are left out" >&2
        cases=$(echo " $cases " | sed 's/ https[0-9]*//g')
        export BENCH_FIRST_SOUND_CASES=$cases
    fi
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --under-x "$build" "${2:-7}" "${3:-60}"
    ;;
esac
if [ "$1" = --in-namespace ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --under-x "$2" "$3" "$4"
fi
build=$2
rounds=$3
seconds=$4
tool=$build/bench/first_sound/first_sound_tool
helper=$here/first_sound_helper.py
python=/usr/bin/python3
[ -x "$python" ] || python=python3
hover_ms=${BENCH_FIRST_SOUND_HOVER_MS:-300}
delay_ms=${BENCH_FIRST_SOUND_DELAY_MS:-50}
players=${BENCH_FIRST_SOUND_PLAYERS:-ours mpv goodvibes playbin}
before=""
if [ -n "${BENCH_FIRST_SOUND_BEFORE:-}" ]; then
    before=$(cd "$BENCH_FIRST_SOUND_BEFORE" && pwd)
    [ -x "$before/bin/korvant" ] || { echo "$before/bin/korvant is not built" >&2; exit 2; }
    case " $players " in *" before "*) ;; *) players="before $players" ;; esac
fi
# What the players chosen need.
needs=(xdotool parec pulseaudio dbus-daemon gst-launch-1.0 openssl)
case " $players " in *" mpv "*) needs+=(mpv) ;; esac
case " $players " in *" goodvibes "*) needs+=(goodvibes goodvibes-client) ;; esac
for need in "${needs[@]}"; do
    command -v "$need" >/dev/null || { echo "$need is not installed" >&2; exit 2; }
done
case " $players " in *" ours "*) [ -x "$build/bin/korvant" ] ||
    { echo "$build/bin/korvant is not built" >&2; exit 2; } ;; esac
[ -x "$tool" ] || { echo "$tool is not built" >&2; exit 2; }

work=$(mktemp -d)
chmod 755 "$work" # Icecast drops to its own user, which must reach its folder
pids=()      # everything started here, stopped by PID at the end
player=""    # the player under measurement
window=""    # its window, when it has one
stop_pid() { # PID: SIGTERM, then SIGKILL after 3 s; waits for it
    local p=$1
    kill "$p" 2>/dev/null || return 0
    for _ in $(seq 1 60); do kill -0 "$p" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
}
cleanup() {
    local p
    [ -n "$player" ] && stop_pid "$player"
    for p in "${pids[@]}"; do stop_pid "$p"; done
    [ -d "$work/icecast" ] && "$here/../../tests/support/stream_server.sh" stop "$work/icecast"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# A private home, runtime folder, session bus and sound server for every player.
mkdir -p "$work/home" "$work/run" "$work/pulse"
chmod 700 "$work/run"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/.config
export XDG_DATA_HOME=$work/home/.local/share XDG_CACHE_HOME=$work/home/.cache
export GSETTINGS_BACKEND=memory QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1
export GST_REGISTRY=$work/gst-registry.bin
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
dbus-daemon --session --nofork --address="unix:path=$work/bus.sock" >/dev/null 2>&1 &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/bus.sock
export PULSE_SERVER=unix:$work/pulse/pulse.sock
pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --disallow-exit \
    --load="module-null-sink sink_name=nullsink rate=44100 channels=2" \
    --load="module-native-protocol-unix socket=$work/pulse/pulse.sock auth-anonymous=1" \
    >"$work/pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -S "$work/pulse/pulse.sock" ] && break; sleep 0.05; done
[ -S "$work/pulse/pulse.sock" ] || { echo "PulseAudio did not start" >&2; exit 1; }
for _ in $(seq 1 100); do [ -S "$work/bus.sock" ] && break; sleep 0.05; done
# A registry of one's own, made once before the runs, as a user's would be.
gst-inspect-1.0 >/dev/null 2>&1 || true

# One recorder for the whole run.
mkfifo "$work/rec.fifo"
"$tool" watch <"$work/rec.fifo" >"$work/sound.log" &
pids+=($!)
parec --device=nullsink.monitor --raw --format=s16le --channels=1 --rate=44100 \
    --latency-msec=10 >"$work/rec.fifo" 2>>"$work/parec.log" &
pids+=($!)

port=$("$here/../../tests/support/stream_server.sh" start "$work/icecast" 4)
# The fronts; start_front NAME UPSTREAM_PORT DELAY_MS [tls] sets $front_port.
start_front() {
    local args=(front --upstream "$2" --delay-ms "$3" --port-file "$work/$1.port"
        --log "$work/$1.events")
    [ "${4:-}" = tls ] && args+=(--cert "$work/cert.pem" --key "$work/key.pem")
    "$python" "$helper" "${args[@]}" >/dev/null 2>>"$work/fronts.log" &
    pids+=($!)
    for _ in $(seq 1 200); do [ -s "$work/$1.port" ] && break; sleep 0.05; done
    front_port=$(cat "$work/$1.port")
}
declare -A url
for way in $cases; do
    case $way in
    loopback) url[$way]=http://127.0.0.1:$port/live.mp3 ;;
    delay50)
        start_front delay50 "$port" "$delay_ms"
        url[$way]=http://127.0.0.1:$front_port/live.mp3
        ;;
    https | https50)
        if [ ! -s "$work/cert.pem" ]; then
            openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
                -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" \
                -out "$work/cert.pem" 2>>"$work/openssl.log"
            # The system's certificates, in this run's own mount namespace only: the
            # bundle (GIO's TLS) and the hashed folder (Qt's).
            mkdir "$work/certs"
            cp "$work/cert.pem" "$work/certs/ca-certificates.crt"
            cp "$work/cert.pem" "$work/certs/bench-station.pem"
            openssl rehash "$work/certs" 2>>"$work/openssl.log"
            mount --bind "$work/certs" /etc/ssl/certs
        fi
        [ -s "$work/https.port" ] || start_front https "$port" 0 tls
        tls_port=$(cat "$work/https.port")
        if [ "$way" = https ]; then
            url[$way]=https://127.0.0.1:$tls_port/live.mp3
        else
            start_front https50 "$tls_port" "$delay_ms"
            url[$way]=https://127.0.0.1:$front_port/live.mp3
        fi
        ;;
    *) echo "unknown way $way" >&2; exit 2 ;;
    esac
    echo "$way: ${url[$way]}"
done
echo "$rounds rounds; pointer ${hover_ms} ms ahead; $seconds s streaming; players: $players"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

# The program: a copy with its own data folder whose default favourite is the station.
mkdir -p "$work/korvant/Dornel"
[ -d "$build/bin" ] && cp -a "$build/bin/." "$work/korvant/"
if [ -n "$before" ]; then
    mkdir -p "$work/before/Dornel"
    cp -a "$before/bin/." "$work/before/"
fi
program_settings() { # FOLDER URL PLAY_AT_START(yes|no)
    printf '"%s","no","%s","Loopback","no"\r\n' "$2" "$3" >"$1/Dornel/Drlsets.ini"
    # The first favourite, the drop-down's first entry, is the same station.
    local fields=('"Loopback"')
    for _ in {1..9}; do fields+=('""'); done
    fields+=("\"$2\"")
    for _ in {1..9}; do fields+=('""'); done
    (IFS=,; printf '%s\r\n' "${fields[*]}") >"$1/Dornel/Dornelfavs.dat"
}
goodvibes_settings() { # URL AUTOPLAY(true|false)
    mkdir -p "$XDG_DATA_HOME/goodvibes" "$XDG_CONFIG_HOME/glib-2.0/settings"
    cat >"$XDG_DATA_HOME/goodvibes/stations.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Stations>
  <Station>
    <uri>$1</uri>
    <name>Loopback</name>
  </Station>
</Stations>
EOF
    printf '[io/gitlab/Goodvibes/Core]\nautoplay=%s\nstation-uri=%s\n' "$2" "'$1'" \
        >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
}
mpv_options=(--no-config --ytdl=no --no-video --no-terminal --ao=pulse
    --tls-verify=yes --tls-ca-file="$work/cert.pem")

wait_for() { # TRIES COMMAND...: polls every 50 ms
    local tries=$1
    shift
    for _ in $(seq 1 "$tries"); do
        "$@" >/dev/null 2>&1 && return 0
        [ -n "$player" ] && ! kill -0 "$player" 2>/dev/null && return 1
        sleep 0.05
    done
    return 1
}
window_of() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1; }
sounds() { grep -c '^sound ' "$work/sound.log" || true; }
quiet_now() { [ "$(tail -1 "$work/sound.log" | cut -d' ' -f1)" != sound ]; }

# Writes what player $1 reads at its start for way $2 ($3 "play": play at once).
prepare() {
    case $1 in
    ours | ours-*) program_settings "$work/korvant" "${url[$2]}" "$([ "${3:-}" ] && echo yes || echo no)" ;;
    before) program_settings "$work/before" "${url[$2]}" "$([ "${3:-}" ] && echo yes || echo no)" ;;
    goodvibes) goodvibes_settings "${url[$2]}" "$([ "${3:-}" ] && echo true || echo false)" ;;
    esac
}

# Starts player $1 for way $2 ($3 "play": playing at once) and waits until it is idle
# (not when playing at once); sets $player and $window. prepare comes first.
launch() {
    local name=$1 way=$2 play=${3:-} log=$work/$1.log
    window=""
    case $name in
    ours | ours-* | before)
        local folder=$work/korvant
        [ "$name" = before ] && folder=$work/before
        "$folder/korvant" >>"$log" 2>&1 &
        player=$!
        [ "$play" ] && return 0
        wait_for 400 window_of "$player" || return 1
        window=$(window_of "$player")
        [ "$name" = ours-early ] && return 0
        ;;
    mpv)
        if [ "$play" ]; then
            mpv "${mpv_options[@]}" "${url[$way]}" >>"$log" 2>&1 &
            player=$!
            return 0
        fi
        rm -f "$work/mpv.sock"
        mpv "${mpv_options[@]}" --idle=yes --input-ipc-server="$work/mpv.sock" >>"$log" 2>&1 &
        player=$!
        wait_for 400 test -S "$work/mpv.sock" || return 1
        ;;
    goodvibes)
        GSETTINGS_BACKEND=keyfile goodvibes >>"$log" 2>&1 &
        player=$!
        [ "$play" ] && return 0
        wait_for 400 window_of "$player" || return 1
        window=$(window_of "$player")
        wait_for 400 goodvibes-client is-running || return 1
        ;;
    playbin)
        if [ "$play" ]; then
            gst-launch-1.0 -q playbin uri="${url[$way]}" >>"$log" 2>&1 &
            player=$!
        else
            player=""
        fi
        return 0
        ;;
    esac
    sleep 1
}

# Where the pointer goes: the default favourite's name in the program's window (its
# main panel is at (8, 112) px of the client area below the menu bar, the name at
# (112, 25) px within it), the middle of another player's window, or that same place on
# the screen for a player without one. Looked up before the request, no part of it.
target() {
    local x=0 y=0 w=0 h=0
    if [ -n "$window" ]; then
        eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=' |
            sed 's/^X=/x=/; s/^Y=/y=/; s/^WIDTH=/w=/; s/^HEIGHT=/h=/')"
    fi
    case $1 in
    ours | ours-* | before) echo "$((x + 150)) $((y + 112 + 25 + 10 + menubar))" ;;
    goodvibes) echo "$((x + w / 2)) $((y + h / 2))" ;;
    *) echo "${ours_spot:-150 200}" ;;
    esac
}

# Sends player $1 its request for way $2; sets $t0 (epoch microseconds).
request() {
    local at
    read -r -a at <<<"$(target "$1")"
    case $1 in
    ours | before) t0=$("$python" "$helper" request --at "${at[@]}" --hover-ms "$hover_ms" --click) ;;
    ours-dropdown)
        t0=$("$python" "$helper" request --open "${dropdown_arrow[@]}" --at "${dropdown_item[@]}" \
            --hover-ms "$hover_ms" --click)
        ;;
    ours-early) t0=$("$python" "$helper" request --at "${at[@]}" --hover-ms "$hover_ms" --click) ;;
    ours-at-once) t0=$("$python" "$helper" request --at "${at[@]}" --hover-ms 0 --click) ;;
    ours-xdotool)
        t0=$("$tool" now)
        xdotool mousemove --window "$window" 150 "$((112 + 25 + 10 + menubar))" click 1
        ;;
    mpv)
        t0=$("$python" "$helper" request --at "${at[@]}" --hover-ms "$hover_ms" \
            --ipc "$work/mpv.sock" "{\"command\":[\"loadfile\",\"${url[$2]}\"]}")
        ;;
    goodvibes)
        t0=$("$python" "$helper" request --at "${at[@]}" --hover-ms "$hover_ms" \
            --run goodvibes-client play "${url[$2]}")
        ;;
    playbin)
        xdotool mousemove "${at[@]}"
        sleep "$(awk -v m="$hover_ms" 'BEGIN { print m / 1000 }')"
        t0=${EPOCHREALTIME/./}
        gst-launch-1.0 -q playbin uri="${url[$2]}" >>"$work/playbin.log" 2>&1 &
        player=$!
        ;;
    esac
}

# Waits for the next first sound after $t0; sets $ms; fails after 20 s.
await_sound() { # SOUNDS_BEFORE
    ms=""
    for _ in $(seq 1 2000); do
        [ "$(sounds)" -gt "$1" ] && break
        sleep 0.01
    done
    [ "$(sounds)" -gt "$1" ] || return 1
    ms=$(awk -v t0="$t0" -v k="$(($1 + 1))" '/^sound / && ++n == k {
        printf "%.1f\n", ($2 - t0) / 1000; exit }' "$work/sound.log")
}

# The front's view of the last measurement: request -> connection, -> request sent, ->
# the audio (the first byte after the answer's head) handed on to the player.
front_figures() { # WAY EVENTS_LINES_BEFORE
    local events=$work/$1.events
    connect_ms=""
    sent_ms=""
    audio_ms=""
    [ -f "$events" ] || return 0
    connect_ms=$(tail -n +"$(($2 + 1))" "$events" | awk -v t0="$t0" '$1 == "accept" {
        printf "%.1f\n", ($3 - t0) / 1000; exit }')
    sent_ms=$(tail -n +"$(($2 + 1))" "$events" | awk -v t0="$t0" '$1 == "request" {
        printf "%.1f\n", ($3 - t0) / 1000; exit }')
    audio_ms=$(tail -n +"$(($2 + 1))" "$events" | awk -v t0="$t0" '$1 == "body" {
        printf "%.1f\n", ($3 - t0) / 1000; exit }')
}

# The server sends a new listener its burst on a cycle of its own, about 100 ms: a request
# waits up to one cycle more, at random, so that no player's requests fall on the same
# phase of it round after round.
random_phase() { sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.3f", (r % 100) / 1000 }')"; }

finish() {
    [ -n "$player" ] && stop_pid "$player"
    player=""
    wait_for 100 quiet_now || true
}

measure() { # NAME WAY FIGURE(request|launch)
    local name=$1 way=$2 before_sounds events_before=0
    before_sounds=$(sounds)
    [ -f "$work/$way.events" ] && events_before=$(wc -l <"$work/$way.events")
    if [ "$3" = launch ]; then
        case $name in playbin | ours-*) return 2 ;; esac # one figure, or the request only
        prepare "$name" "$way" play
        random_phase
        t0=${EPOCHREALTIME/./}
        launch "$name" "$way" play || return 1
    else
        prepare "$name" "$way"
        launch "$name" "$way" || return 1
        random_phase
        request "$name" "$way"
    fi
    await_sound "$before_sounds" || return 1
    front_figures "$way" "$events_before"
}

# The menu bar's height, from a first launch of the program: the window is its client
# area (4935 twips, 329 px) and the menu bar above it.
menubar=0
first_case=${cases%% *}
case " $players " in *" ours "* | *" before "*)
    first_program=$(echo "$players" | grep -ow 'ours\|before' | head -1)
    prepare "$first_program" "$first_case"
    launch "$first_program" "$first_case" ||
        { echo "the program showed no window" >&2; cat "$work/ours.log" >&2; exit 1; }
    height=$(xdotool getwindowgeometry "$window" |
        sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
    menubar=$((height - 329))
    ours_spot=$(target ours)
    echo "program window height $height px, menu bar $menubar px; its favourite at $ours_spot"
    case " $players " in *" ours-dropdown "*)
        # The drop-down's arrow: the box is at (112, 0) px of the main panel, 491 x 21 px.
        # Its list opened once to find where its first entry shows.
        eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y)=')"
        dropdown_arrow=($((X + 8 + 112 + 491 - 8)) $((Y + menubar + 112 + 10)))
        xdotool mousemove "${dropdown_arrow[@]}" click 1
        sleep 0.5
        popup=$(xdotool search --onlyvisible --pid "$player" 2>/dev/null | grep -vx "$window" | head -1)
        [ -n "$popup" ] || { echo "the drop-down's list did not open" >&2; exit 1; }
        eval "$(xdotool getwindowgeometry --shell "$popup" | grep -E '^(X|Y)=')"
        dropdown_item=($((X + 40)) $((Y + 10)))
        xdotool key Escape
        echo "drop-down arrow at ${dropdown_arrow[*]}, its first entry at ${dropdown_item[*]}"
        ;;
    esac
    finish
    ;;
esac

median() { sort -n | awk '{v[NR]=$1} END{if (!NR) print ""; else if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }

read -r -a order <<<"$players"
for round in $(seq 1 "$rounds"); do
    for way in $cases; do
        for figure in request launch; do
            for name in "${order[@]}"; do
                ms=""
                for try in 1 2 3; do # a launch or request that fails is reported and tried again
                    rc=0
                    measure "$name" "$way" "$figure" || rc=$?
                    [ "$rc" = 0 ] && break
                    [ "$rc" = 2 ] && break # playbin: launch and request are one
                    echo "round $round $way $figure $name: try $try failed" >&2
                    tail -5 "$work/$name.log" >&2 || true
                    ms=""
                    finish
                done
                finish
                [ "$rc" = 2 ] && continue
                [ -n "$ms" ] || { echo "$name never played ($way)" >&2; exit 1; }
                echo "$ms" >>"$work/$name.$way.$figure"
                after_audio=""
                [ -n "$audio_ms" ] && after_audio=$(awk -v s="$ms" -v a="$audio_ms" 'BEGIN { printf "%.1f", s - a }')
                if [ "$figure" = request ] && [ "$name" = playbin ]; then # its launch is its request
                    echo "$ms" >>"$work/$name.$way.launch"
                    [ -n "$connect_ms" ] && echo "$connect_ms" >>"$work/$name.$way.launch-connect"
                    [ -n "$sent_ms" ] && echo "$sent_ms" >>"$work/$name.$way.launch-sent"
                    [ -n "$after_audio" ] && echo "$after_audio" >>"$work/$name.$way.launch-audio"
                fi
                [ -n "$connect_ms" ] && echo "$connect_ms" >>"$work/$name.$way.$figure-connect"
                [ -n "$sent_ms" ] && echo "$sent_ms" >>"$work/$name.$way.$figure-sent"
                [ -n "$after_audio" ] && echo "$after_audio" >>"$work/$name.$way.$figure-audio"
                printf 'round %d %-8s %-7s %-10s first sound %7.1f ms%s\n' "$round" "$way" \
                    "$figure" "$name" "$ms" "${connect_ms:+ (connection $connect_ms ms, request sent $sent_ms ms, audio in $audio_ms ms)}"
            done
        done
    done
    order=("${order[@]:1}" "${order[0]}") # the next round starts with the next player
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

if [ "${BENCH_FIRST_SOUND_MEMORY:-1}" != 0 ]; then
    for name in $players; do
        before_sounds=$(sounds)
        prepare "$name" "$first_case"
        if [ "$name" = playbin ]; then launch "$name" "$first_case" play; else
            launch "$name" "$first_case" && request "$name" "$first_case"
        fi
        await_sound "$before_sounds" || { echo "$name never played" >&2; exit 1; }
        sleep "$seconds"
        kill -0 "$player" || { echo "$name stopped while streaming" >&2; exit 1; }
        awk '/^VmHWM:/{printf "%.1f\n", $2 / 1024}' "/proc/$player/status" >"$work/$name.peak"
        printf '%-10s peak RSS over %d s streaming %6.1f MiB\n' "$name" "$seconds" \
            "$(cat "$work/$name.peak")"
        finish
    done
fi

summary() { # LABEL SUFFIX: a line of medians, the best other player and ours over it
    local name line="$1" best="" bestname="" ours="" v
    for name in $players; do
        case $name in before | ours-*) continue ;; esac # before: on a line of its own below
        v=""
        [ -f "$work/$name.$2" ] && v=$(median <"$work/$name.$2")
        line="$line $name ${v:-?}"
        [ "$name" = ours ] && { ours=$v; continue; }
        [ -n "$v" ] || continue
        if [ -z "$best" ] || awk -v a="$v" -v b="$best" 'BEGIN{exit !(a < b)}'; then
            best=$v
            bestname=$name
        fi
    done
    awk -v l="$line" -v n="$bestname" -v b="$best" -v o="$ours" 'BEGIN{
        printf "%s best %s %s ratio %s\n", l, n == "" ? "-" : n, b == "" ? "-" : b,
            (b + 0 > 0 && o != "") ? sprintf("%.2f", o / b) : "-" }'
    if [ -n "$before" ]; then
        v=""
        [ -f "$work/before.$2" ] && v=$(median <"$work/before.$2")
        awk -v b="$best" -v o="$v" 'BEGIN{ printf "  (before: %s ratio %s)\n", o,
            (b + 0 > 0 && o != "") ? sprintf("%.2f", o / b) : "-" }'
    fi
}

# The table: medians in ms, ours over the best other player, and ours over each.
echo
printf '%-9s %-22s' way figure
for name in $players; do printf ' %9s' "$name"; done
printf ' %7s' "ours/best"
for name in $players; do case $name in ours | ours-* | before) ;; *) printf ' %9s' "ours/$name" ;; esac; done
echo
for way in $cases; do
    for figure in request launch request-connect request-sent launch-connect launch-sent \
        request-audio launch-audio; do
        case $figure in
        request) label="request -> first sound" ;;
        launch) label="launch -> first sound" ;;
        request-connect) label="request -> connection" ;;
        request-sent) label="request -> request sent" ;;
        launch-connect) label="launch -> connection" ;;
        launch-sent) label="launch -> request sent" ;;
        request-audio) label="audio in -> sound (req)" ;;
        launch-audio) label="audio in -> sound (run)" ;;
        esac
        ls "$work"/*."$way.$figure" >/dev/null 2>&1 || continue
        printf '%-9s %-22s' "$way" "$label"
        best=""
        ours=""
        declare -A med=()
        for name in $players; do
            med[$name]=""
            [ -f "$work/$name.$way.$figure" ] && med[$name]=$(median <"$work/$name.$way.$figure")
            printf ' %9s' "${med[$name]:--}"
            [ "$name" = ours ] && ours=${med[$name]}
            case $name in ours | ours-* | before) continue ;; esac
            [ -n "${med[$name]}" ] || continue
            if [ -z "$best" ] || awk -v a="${med[$name]}" -v b="$best" 'BEGIN{exit !(a < b)}'; then
                best=${med[$name]}
            fi
        done
        ratio() { awk -v o="$1" -v b="$2" 'BEGIN { if (o != "" && b + 0 > 0) printf "%.2fx", o / b; else printf "-" }'; }
        if [ "$figure" = request ] || [ "$figure" = launch ] || [ "${figure#*-}" = audio ]; then
            printf ' %9s' "$(ratio "$ours" "$best")"
            for name in $players; do
                case $name in ours | ours-* | before) ;; *) printf ' %9s' "$(ratio "$ours" "${med[$name]}")" ;; esac
            done
        fi
        echo
        unset med
    done
done
echo
for way in $cases; do
    for figure in request launch; do summary "first_sound $way $figure" "$way.$figure"; done
done
summary first_sound_ms "$first_case.request"
[ "${BENCH_FIRST_SOUND_MEMORY:-1}" != 0 ] && summary peak_rss_mib peak
echo "goals: request -> first sound <= 0.90x the best other player; peak RSS <= 45 MiB"
