#!/bin/bash
# tools/korvant.sh install / uninstall for one user, end to end, into private HOMEs, from an
# existing build folder:
#   refused     -> a HOME holding "%", "\" or a line break: a clear reason, nothing written
#   install     -> into a HOME with a space, ";" and "$", whose user already has some of the
#                  launcher's folders (empty): the program, libkorvant_core.so, every module
#                  the build declares and Dornel in ~/.local/opt/korvant-lite, the korvant
#                  command in ~/.local/bin, launcher, icons (16..256 px and scalable) and
#                  metainfo under XDG_DATA_HOME, passing desktop-file-validate and
#                  appstreamcli validate
#   the launcher -> GIO starts the installed program from it, whose window class is the
#                  launcher's StartupWMClass; run as an ordinary user (the web engine runs
#                  for no other), it then does every thing that loads a module against a
#                  loopback Icecast: plays its station at start-up (Icecast counts the
#                  listener), imports favourites from an address, opens a page of the links
#                  menu (both fetched from Icecast), searches the directory; each module the
#                  build declares is then mapped from the installed folder (a build
#                  whose directory or web hosts are not loopback only starts it)
#   reinstall   -> a changed Dornel file is kept, a removed one comes back
#   uninstall   -> everything install wrote is gone, with the start at login entry that
#                  starts this copy; Dornel, the user's empty folders and whatever lines
#                  added to the record name stay (and an entry starting another copy)
#   uninstall --purge with Dornel a link -> the link goes, the data it points to stays, and
#                  HOME is as it was before the install
#   a relative XDG_DATA_HOME -> ignored (launcher in ~/.local/share); --purge leaves that
#                  HOME as it was
# Usage: install_cycle.sh SOURCE_DIR BUILD_DIR MODULES DIRECTORY_SERVERS COMMUNITY_HOST
#        FERROW_HOST   (MODULES: the declared module names, comma-separated). Exit 77: skipped.
set -u
src=$1 build=$2 modules=$3 directory_servers=$4
for tool in desktop-file-validate appstreamcli Xvfb xdotool xprop identify gio icecast2 curl; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# The features search the build's directory servers and may open its web hosts: only
# in a build that keeps them on loopback.
features=1
for host in "${directory_servers#http://}" "$5" "$6"; do
    case ${host%%[:/]*} in
    127.0.0.1 | localhost) ;;
    *)
        features=0
        echo "NOTE: this build does not keep to loopback (${host:-directory found through DNS}), so the installed program only starts"
        ;;
    esac
done
[[ -x $build/bin/korvant ]] || { echo "no program at $build/bin/korvant"; exit 1; }

work=$(mktemp -d /tmp/korvant-install.XXXXXX)
chmod 755 "$work" # read by the program's user and Icecast's
pids=()
passed=0
stream_server=$src/tests/support/stream_server.sh
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait_gone "$pid"; done
    bash "$stream_server" stop "$work/stream" >/dev/null 2>&1
    if ((passed)); then rm -rf "$work"; else echo "files kept in $work"; fi
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    [[ -n ${DISPLAY:-} ]] && import -window root "$work/failure.png" 2>/dev/null
    echo "--- install output"; cat "$work/install.log" 2>/dev/null
    echo "--- program output"; cat "$work/korvant.log" 2>/dev/null
    exit 1
}
source "$src/tests/support/display_host.sh"
# Waits (up to 10 s) until PID, which may not be this shell's child, has ended.
wait_gone() {
    wait "$1" 2>/dev/null
    wait_until 1000 bash -c "! kill -0 $1" || true
}
# Every path below a folder, with its kind and where a link points, sorted.
listing() { (cd "$1" && find . -mindepth 1 -printf '%y %p %l\n' | LC_ALL=C sort); }

# A build that compiles through ccache keeps its cache where it was, not in the new HOME.
if command -v ccache >/dev/null; then
    CCACHE_DIR=${CCACHE_DIR:-$(ccache --get-config cache_dir)}
    export CCACHE_DIR
fi
unset KORVANT_INSTALL_PREFIX
mkdir "$work/cwd"
cd "$work/cwd" || exit 1
install_cmd() { KORVANT_BUILD_DIR=$build bash "$src/tools/korvant.sh" "$@" >>"$work/install.log" 2>&1; }
id=$(sed -n 's/.*kApplicationId = "\([^"]*\)".*/\1/p' "$src/src/common/application_id.h")
[[ -n $id ]] || fail "no application id in application_id.h"

# --- folders a launcher cannot name are refused before anything is written -------------
for bad in 'per%cent' 'back\slash' $'line\nbreak'; do
    refused=$work/refused/$bad
    mkdir -p "$refused"
    : >"$work/install.log"
    HOME=$refused XDG_DATA_HOME='' install_cmd install && fail "install into $(printf %q "$refused") went ahead"
    grep -q "Cannot install" "$work/install.log" || fail "no reason given for $(printf %q "$refused")"
    [[ -z $(ls -A "$refused") ]] || fail "a refused install wrote into $(printf %q "$refused")"
done

# --- install ------------------------------------------------------------------------
home="$work/home of a user; with \$money"
export HOME=$home XDG_DATA_HOME=$home/data
appdir=$home/.local/opt/korvant-lite
apps=$XDG_DATA_HOME/applications
icons=$XDG_DATA_HOME/icons/hicolor
# What the user had before: empty folders of the launcher's, a keyring, a file next door.
mkdir -p "$apps" "$XDG_DATA_HOME/metainfo" "$icons/48x48/apps" "$icons/1024x1024/apps" \
    "$home/.local/share/keyrings" "$home/empty of the user" "$home/elsewhere"
echo secret >"$home/.local/share/keyrings/login.keyring"
echo victim >"$work/victim.txt"
listing "$home" >"$work/home-before.txt"

install_cmd install || fail "install failed"
[[ -x $appdir/korvant ]] || fail "$appdir/korvant is not installed"
[[ -f $appdir/libkorvant_core.so ]] || fail "libkorvant_core.so is not installed beside the program"
IFS=, read -ra module_names <<<"$modules"
((${#module_names[@]} >= 4)) || fail "the build declares only these modules: $modules"
for m in "${module_names[@]}"; do
    [[ -f $appdir/korvant_$m.so ]] || fail "the declared module korvant_$m.so is not installed"
done
[[ $home/.local/bin/korvant -ef $appdir/korvant ]] || fail "no korvant command in ~/.local/bin"
for f in "$src"/data/Dornel/*; do
    cmp -s "$f" "$appdir/Dornel/$(basename "$f")" || fail "Dornel/$(basename "$f") not seeded"
done
desktop=$apps/$id.desktop
metainfo=$XDG_DATA_HOME/metainfo/$id.metainfo.xml
[[ -f $desktop ]] || fail "no launcher $desktop"
[[ -f $metainfo ]] || fail "no metainfo $metainfo"
[[ ! -e $home/.local/share/applications ]] || fail "files went to ~/.local/share instead of XDG_DATA_HOME"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the launcher"
# --no-net: the validator would otherwise try the addresses it finds.
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "metainfo does not launch $id.desktop"
grep -q "<binary>korvant</binary>" "$metainfo" || fail "metainfo names no korvant command"
grep -qx "Icon=$id" "$desktop" || fail "launcher icon is not $id"
for size in 16 22 24 32 48 64 128 256; do
    png=$icons/${size}x${size}/apps/$id.png
    [[ $(identify -format '%wx%h' "$png" 2>/dev/null) == "${size}x${size}" ]] ||
        fail "no ${size}x${size} icon at $png"
done
grep -q '<svg' "$icons/scalable/apps/$id.svg" || fail "no scalable icon"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[[ -n $wm_class ]] || fail "launcher has no StartupWMClass"

# --- the installed program, from its launcher, does everything that loads a module -------
if ((features)); then
    # A loopback Icecast (its sources' GStreamer registry kept out of HOME): the start-up
    # options play its station, the links menu's first link is its status page.
    port=$(XDG_CACHE_HOME=$work/stream/cache bash "$stream_server" start "$work/stream" 1) ||
        fail "stream server did not start"
    q() { local IFS=,; printf '%s\r\n' "$*"; }
    q "\"http://127.0.0.1:$port/live.mp3\"" '"no"' '"yes"' '"Loopback"' '"no"' >"$appdir/Dornel/Drlsets.ini"
    q '"Links"' '"Page"' '"Two"' '"Three"' '"Four"' '"Five"' "\"http://127.0.0.1:$port/status.xsl\"" \
        '"http://127.0.0.1:9/"' '"http://127.0.0.1:9/"' '"http://127.0.0.1:9/"' \
        '"http://127.0.0.1:9/"' >"$appdir/Dornel/links.dat"
fi
# The web engine runs for an ordinary user only (as root the program shows a notice
# instead), and its sandbox needs user namespaces, which a chroot does not allow.
run_as=() pages=1
if (($(id -u) == 0)); then
    run_as=(runuser -u nobody --)
    if ! runuser -u nobody -- unshare -U true 2>/dev/null; then
        pages=0
        echo "NOTE: no user namespaces here, so the web engine cannot start its sandbox: no page is opened"
    fi
fi
# What the toolkit may write goes outside HOME, which is to hold only what install writes.
run=$work/run
mkdir -m 700 "$run"
[[ ${#run_as[@]} -eq 0 ]] || chown nobody "$run"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
bring_up_display || fail "display did not start"
program_env=(env HOME="$run" XDG_RUNTIME_DIR="$run" XDG_CACHE_HOME="$run/cache" XDG_CONFIG_HOME="$run/config"
    XDG_DATA_HOME="$run/data" PULSE_SERVER="unix:$work/no-sound-server" QT_QPA_PLATFORM=xcb)
# Under AddressSanitizer, the options the test command gives the browser's tests: the web
# engine's own code deletes with mismatched sizes and leaves its threads' memory at exit,
# and full stacks for its many allocations would slow it down past any deadline.
[[ -z ${ASAN_OPTIONS:-} ]] || program_env+=(ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0)
"${run_as[@]}" "${program_env[@]}" gio launch "$desktop" >"$work/korvant.log" 2>&1 ||
    fail "GIO does not start the launcher"
window=''
find_window() { window=$(xdotool search --onlyvisible --classname '^korvant$' | head -1); [[ -n $window ]]; }
wait_until 3000 find_window || fail "the installed program mapped no window"
app=$(xdotool getwindowpid "$window")
pids+=("$app")
[[ /proc/$app/exe -ef $appdir/korvant ]] || fail "the launcher started $(readlink "/proc/$app/exe")"
classes=$(xprop -id "$window" WM_CLASS)
# WM_CLASS(STRING) = "korvant", "Korvant Lite": instance, then class.
[[ $classes == *", \"$wm_class\"" ]] || fail "window class is $classes, launcher says $wm_class"
mapped_from_appdir() { grep -qF "$appdir/$1" "/proc/$app/maps"; }
mapped_from_appdir libkorvant_core.so || fail "libkorvant_core.so is not the installed one"
visible_windows() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l; }
more_windows_than() { (($(visible_windows) > $1)); }
windows_at_most() { (($(visible_windows) <= $1)); }
named() { xdotool search --all --onlyvisible --pid "$app" --name "^$1\$" 2>/dev/null | head -1; }
# Keys typed go to the window with the input focus, which a new window takes a moment after
# it is mapped.
has_focus() { [[ -n $1 && $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]; }
focus_on() { has_focus "$(named "$1")"; }
focus_in_new_window() {
    local focus
    focus=$(xdotool getwindowfocus 2>/dev/null) && [[ $focus != "$window" ]] &&
        xdotool search --onlyvisible --pid "$app" | grep -qx "$focus"
}
# True once a menu is open right of the Tools menu (which opens at the window's left edge).
menu_right_of_tools() {
    local w X Y WIDTH HEIGHT SCREEN WINDOW
    for w in $(xdotool search --onlyvisible --pid "$app"); do
        [[ $w == "$window" ]] && continue
        eval "$(xdotool getwindowgeometry --shell "$w")"
        ((X > 30)) && return 0
    done
    return 1
}
# Opens the main window's Tools menu and presses KEYS in it (menus are windows of their
# own: keys are sent once it is mapped).
tools_menu() {
    local before
    before=$(visible_windows)
    xdotool windowraise "$window"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + 20)) $((Y + 10)) click 1
    wait_until 1000 more_windows_than "$before" || fail "a click on Tools opened no menu"
    xdotool key "$@"
}
fetched() { grep -q "GET $1 .*$2" "$work/stream/log/access.log" 2>/dev/null; }

run_features() {
    # A play: the station of the start-up options.
    mp3_listeners() {
        curl -s --max-time 2 -u admin:adminpw "http://127.0.0.1:$port/admin/stats" |
            tr -d '\n' | grep -o '<source mount="/live.mp3">.*' | grep -o '<listeners>[0-9]*' |
            head -1 | tr -dc 0-9
    }
    got_listener() { [[ $(mp3_listeners) == 1 ]]; }
    wait_until 3000 got_listener || fail "the start-up station did not play (listeners: $(mp3_listeners))"
    mapped_from_appdir korvant_gst.so || fail "korvant_gst.so is not the installed one"

    # An import from an address: Favorite Stations List, Import… > From an Address…
    tools_menu Down Down Return
    wide() { eval "$(xdotool getwindowgeometry --shell "$window")"; ((WIDTH > 900)); }
    wait_until 1000 wide || fail "the favourites panel did not open"
    base=$(visible_windows)
    # The Import… button, placed in twips: the same place at 96 dpi on every machine.
    xdotool mousemove $((X + 660)) $((Y + 328)) click 1
    wait_until 1000 more_windows_than "$base" || fail "Import… opened no menu"
    xdotool key Down Down Return
    wait_until 1000 focus_on "Import Favorites" || fail "From an Address… asked for no address"
    xdotool type --delay 10 "http://127.0.0.1:$port/live.mp3.m3u"
    xdotool key Return
    wait_until 3000 fetched /live.mp3.m3u KorvantLite/ || fail "the import fetched no playlist"
    mapped_from_appdir korvant_playlists.so || fail "korvant_playlists.so is not the installed one"
    # The fetch began once the address was given: a window more is the import's message.
    wait_until 1000 more_windows_than "$base" || fail "the import said nothing"
    wait_until 1000 focus_in_new_window || fail "the import's message took no keys"
    xdotool key Return
    wait_until 1000 windows_at_most "$base" || fail "the import's message did not close"

    # A page: the first link of the links menu, the menu after Tools.
    if ((pages)); then
        tools_menu Right
        wait_until 1000 menu_right_of_tools || fail "the links menu did not open"
        xdotool key Return
        wait_until 6000 fetched /status.xsl Mozilla || fail "the links window fetched no page"
        mapped_from_appdir korvant_web.so || fail "korvant_web.so is not the installed one"
    fi

    # A search: Find Stations, a name typed.
    tools_menu Down Down Down Return
    wait_until 1000 focus_on "Find Stations" || fail "Find Stations did not open"
    xdotool type --delay 10 jazz
    wait_until 3000 mapped_from_appdir korvant_directory.so || fail "korvant_directory.so was not loaded"

    for m in "${module_names[@]}"; do
        [[ $m == web ]] && ((!pages)) && continue
        mapped_from_appdir "korvant_$m.so" ||
            fail "no feature the test runs loaded korvant_$m.so: add the one that does"
    done
}
((features)) && run_features
kill "$app"
wait_gone "$app"
bash "$stream_server" stop "$work/stream" >/dev/null 2>&1

# --- reinstall keeps the user's data --------------------------------------------------
printf '%s\r\n' '"Mine","","","","","","","","","","http://127.0.0.1:9/x","","","","","","","","",""' \
    >"$appdir/Dornel/Dornelfavs.dat"
cp "$appdir/Dornel/Dornelfavs.dat" "$work/favs.saved"
rm "$appdir/Dornel/help.txt"
install_cmd install || fail "reinstall failed"
cmp -s "$work/favs.saved" "$appdir/Dornel/Dornelfavs.dat" ||
    fail "reinstall replaced the user's Dornelfavs.dat"
cmp -s "$src/data/Dornel/help.txt" "$appdir/Dornel/help.txt" ||
    fail "reinstall did not bring back the missing help.txt"

# --- uninstall removes what install wrote and nothing a changed record names -------------
record=$appdir/install-manifest.txt
sed -n 's/^file //p' "$record" >"$work/installed-files.txt"
[[ -s $work/installed-files.txt ]] || fail "the install record lists no file"
{
    echo "$XDG_DATA_HOME/../../victim.txt"
    echo "file $home/.local/share/keyrings/login.keyring"
    echo "folder $home/empty of the user"
} >>"$record"
# The start at login entry as the installed program writes it for this HOME ('$' escaped,
# the backslash doubled): it goes with the program.
autostart=$work/config/autostart/$id.desktop
mkdir -p "${autostart%/*}"
printf '[Desktop Entry]\nType=Application\nExec="%s" --tray\n' \
    "$work/home of a user; with \\\\\$money/.local/opt/korvant-lite/korvant" >"$autostart"
XDG_CONFIG_HOME=$work/config install_cmd uninstall || fail "uninstall failed"
[[ -e $autostart ]] && fail "uninstall left the start at login entry of the program it removed"
while IFS= read -r f; do
    [[ -e $f || -L $f ]] && fail "uninstall left $f"
done <"$work/installed-files.txt"
[[ -f $work/victim.txt && -f $home/.local/share/keyrings/login.keyring &&
    -d "$home/empty of the user" ]] || fail "uninstall removed what a line added to its record named"
for folder in "$apps" "$XDG_DATA_HOME/metainfo" "$icons/48x48/apps" "$icons/1024x1024/apps"; do
    [[ -d $folder ]] || fail "uninstall removed the user's own empty folder $folder"
done
cmp -s "$work/favs.saved" "$appdir/Dornel/Dornelfavs.dat" ||
    fail "uninstall did not keep the user's Dornelfavs.dat"

# --- --purge with Dornel a link: the link goes, the data stays, HOME is as it was ---------
mv "$appdir/Dornel" "$home/elsewhere/Dornel data"
ln -s "$home/elsewhere/Dornel data" "$appdir/Dornel"
: >"$work/install.log"
install_cmd uninstall --purge || fail "uninstall --purge failed"
grep -q "Removed the link" "$work/install.log" || fail "--purge did not say it removed only the link"
cmp -s "$work/favs.saved" "$home/elsewhere/Dornel data/Dornelfavs.dat" ||
    fail "--purge followed the link into the user's data"
rm -r "$home/elsewhere/Dornel data"
listing "$home" | diff "$work/home-before.txt" - || fail "after --purge, HOME is not as it was"

# --- a relative XDG_DATA_HOME is ignored -----------------------------------------------
home=$work/second-home
mkdir "$home"
export HOME=$home XDG_DATA_HOME=relative/data
: >"$work/install.log"
install_cmd install || fail "install with a relative XDG_DATA_HOME failed"
grep -q "XDG_DATA_HOME.*is ignored" "$work/install.log" || fail "the relative XDG_DATA_HOME went unmentioned"
[[ -f $home/.local/share/applications/$id.desktop ]] || fail "the launcher is not in ~/.local/share"
[[ -z $(ls -A "$work/cwd") ]] || fail "install wrote below the working folder"
printf '[Desktop Entry]\nType=Application\nExec="/usr/bin/korvant" --tray\n' >"$autostart"
XDG_CONFIG_HOME=$work/config install_cmd uninstall --purge || fail "uninstall --purge failed"
[[ -f $autostart ]] || fail "uninstall removed a start at login entry of another copy"
[[ -z $(ls -A "$home") ]] || fail "after --purge, the second HOME holds $(listing "$home")"
passed=1
echo "PASS"
