# The program's surroundings for scripts that run the real program: a session bus and a
# PulseAudio null sink of their own, and a copy of the program in a folder of its own
# with its own data files. Source this file; every function takes the work folder WORK
# first, starts what it starts in the background and appends its PID to the caller's
# `pids` array (stop them by those PIDs, last first).
#
#   sandbox_session_bus WORK   a dbus-daemon on WORK/bus with no service activation
#                              (nothing on the machine is started by a name being asked
#                              for); exports DBUS_SESSION_BUS_ADDRESS and XDG_CACHE_HOME
#   sandbox_pulseaudio WORK    a PulseAudio with a null sink on WORK/pulse.sock; exports
#                              PULSE_SERVER
#   sandbox_program BIN WORK DEFAULT_URL DEFAULT_NAME [NAME URL]...
#                              copies the program from BIN into WORK/app and writes its
#                              data folder: the default favourite (both start-up options
#                              off), the favourites NAME URL in slot order (the rest
#                              empty) and five loopback links
# Each returns non-zero when what it starts does not come up.

_sandbox_wait_for_socket() { # PATH: up to 5 s
    local n
    for ((n = 0; n < 500; n++)); do [ -S "$1" ] && return 0; sleep 0.01; done
    return 1
}

sandbox_session_bus() {
    local work=$1
    cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile >"$work/dbus.log" 2>&1 &
    pids+=($!)
    _sandbox_wait_for_socket "$work/bus" || return 1
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
    export XDG_CACHE_HOME="$work/cache"
}

sandbox_pulseaudio() {
    local work=$1
    export PULSE_SERVER="unix:$work/pulse.sock"
    pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --disallow-exit \
        --load="module-null-sink sink_name=nullsink rate=44100 channels=2" \
        --load="module-native-protocol-unix socket=$work/pulse.sock auth-anonymous=1" \
        >"$work/pulse.log" 2>&1 &
    pids+=($!)
    _sandbox_wait_for_socket "$work/pulse.sock"
}

sandbox_program() {
    local bin=$1 work=$2 url=$3 name=$4 f i
    shift 4
    mkdir -p "$work/app/Dornel" || return 1
    for f in "$bin"/*; do [[ $(basename "$f") == Dornel ]] || cp -a "$f" "$work/app/"; done
    local names=() urls=()
    while [ $# -ge 2 ]; do
        names+=("\"$1\"")
        urls+=("\"$2\"")
        shift 2
    done
    for ((i = ${#names[@]}; i < 10; i++)); do
        names+=('""')
        urls+=('""')
    done
    _sandbox_line '"'"$url"'"' '"no"' '"no"' '"'"$name"'"' '"no"' >"$work/app/Dornel/Drlsets.ini"
    _sandbox_line "${names[@]}" "${urls[@]}" >"$work/app/Dornel/Dornelfavs.dat"
    _sandbox_line '"Links"' '"One"' '"Two"' '"Three"' '"Four"' '"Five"' \
        '"http://127.0.0.1:9/"' '"http://127.0.0.1:9/"' '"http://127.0.0.1:9/"' \
        '"http://127.0.0.1:9/"' '"http://127.0.0.1:9/"' >"$work/app/Dornel/links.dat"
}

_sandbox_line() { # the fields, comma-separated, ended by CR LF
    local IFS=,
    printf '%s\r\n' "$*"
}
