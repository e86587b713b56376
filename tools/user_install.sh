# Installing Korvant Lite for one user and removing it again; sourced by tools/korvant.sh,
# whose install and uninstall commands call user_install and user_uninstall.
#
# What install writes, and nothing else, is what uninstall removes:
#   PREFIX/opt/korvant-lite/   the program, libkorvant_core.so, the modules, the record
#                              (install-manifest.txt) and Dornel, the user's data
#   PREFIX/bin/korvant         a link to the program (the command AppStream names)
#   DATA/applications/ID.desktop, DATA/metainfo/ID.metainfo.xml,
#   DATA/icons/hicolor/*/apps/ID.{png,svg}
# with PREFIX ~/.local (or KORVANT_INSTALL_PREFIX) and DATA $XDG_DATA_HOME, or
# ~/.local/share when XDG_DATA_HOME is unset or not an absolute path (the XDG
# base-directory rules say to ignore a relative one).
#
# CMake's install rules lay all of it out in a staging folder first; the files are then
# moved into place one by one, and the record lists each file written and each folder
# made that was not there before. Uninstall goes by that record, but removes an entry only
# when it is one of the paths above, written as install writes it (no ".." or "."), and
# still the kind of file install left there; a folder only when install made it and it
# is empty. So folders the user had stay, and nothing a changed record names elsewhere is
# ever touched. Dornel is never on the record: it stays unless --purge.

# The install's folders, from the environment: install_prefix, install_appdir,
# install_bindir, install_datahome, install_manifest, install_id.
install_locations() {
    install_prefix=${KORVANT_INSTALL_PREFIX:-$HOME/.local}
    install_appdir=$install_prefix/opt/korvant-lite
    install_bindir=$install_prefix/bin
    install_datahome=$HOME/.local/share
    case ${XDG_DATA_HOME:-} in
    /*) install_datahome=$XDG_DATA_HOME ;;
    "") ;;
    *) printf 'Note: XDG_DATA_HOME (%q) is not an absolute path, so it is ignored as the XDG base-directory rules say; using %q.\n' \
        "$XDG_DATA_HOME" "$install_datahome" >&2 ;;
    esac
    install_manifest=$install_appdir/install-manifest.txt
    install_id=$(sed -n 's/.*kApplicationId = "\([^"]*\)".*/\1/p' "$here/src/common/application_id.h")
}

# Stops, before anything is built or written, when a folder install would write to
# cannot hold the program safely (cmake/install_folders.cmake says which and why; the
# install rules check the same again).
check_install_folders() {
    local out
    if ! out=$(KORVANT_INSTALL_DATA_HOME=$install_datahome cmake \
        -DCMAKE_INSTALL_PREFIX="$install_prefix" -DKORVANT_INSTALL_APPDIR="${install_appdir#"$install_prefix"/}" \
        -P "$here/cmake/install_folders.cmake" 2>&1); then
        printf '%s\n' "$out" | sed -n '/Cannot install/,/^$/p' | sed 's/^  //' >&2
        exit 1
    fi
}

# Refreshes the desktop's caches of launchers and icons where the user has them. Only a
# cache that already exists: a new one would be left behind by the uninstall.
refresh_desktop_caches() {
    local apps=$install_datahome/applications icons=$install_datahome/icons/hicolor
    if command -v update-desktop-database >/dev/null && [ -f "$apps/mimeinfo.cache" ]; then
        update-desktop-database -q "$apps" || true
    fi
    if command -v gtk-update-icon-cache >/dev/null && [ -f "$icons/icon-theme.cache" ]; then
        gtk-update-icon-cache -q -f -t "$icons" || true
    fi
}

# Makes FOLDER and the folders above it that are missing, recording each one made.
make_recorded_folder() { # FOLDER
    if [ -z "$1" ] || [ -d "$1" ]; then return 0; fi
    make_recorded_folder "${1%/*}" || return 1
    mkdir -- "$1" || return 1
    install_record+=("folder $1")
}

# Writes the record: this install's entries and an earlier install's (so that a file it
# wrote that this one no longer does is still removed), each once.
save_install_record() {
    if [ ${#install_record[@]} -eq 0 ] || [ ! -d "$install_appdir" ]; then return 0; fi
    {
        echo "# What tools/korvant.sh install wrote: each file, and each folder it made."
        echo "# tools/korvant.sh uninstall removes only what is listed here and is one of"
        echo "# the files install writes."
        {
            printf '%s\n' "${install_record[@]}"
            # An earlier record; a line of the first format is a bare path.
            if [ -f "$install_manifest" ]; then
                sed -n -e 's|^/|file /|' -e '/^\(file\|folder\) \//p' "$install_manifest"
            fi
        } | sort -u
    } >"$install_manifest.tmp" && mv -f -- "$install_manifest.tmp" "$install_manifest"
}

# user_install BUILD_DIR: installs what BUILD_DIR holds (built) for the user.
user_install() {
    local build=$1 staging out staged target command=$install_bindir/korvant
    staging=$(mktemp -d "${TMPDIR:-/tmp}/korvant-install.XXXXXX")
    # Stopped half-way, it leaves no staging or half-copied file, and a record of what it wrote.
    install_pending=''
    trap 'rm -rf -- "$staging" ${install_pending:+"$install_pending"}; save_install_record' EXIT
    install_record=()
    if ! out=$(KORVANT_INSTALL_DATA_HOME=$install_datahome DESTDIR=$staging \
        cmake --install "$build" --prefix "$install_prefix" 2>&1); then
        printf '%s\n' "$out" >&2
        echo "Install failed; nothing was written." >&2
        exit 1
    fi
    printf '%s\n' "$out" | sed -n '/CMake Warning/,/^$/p' >&2

    # Nothing in the way: no folder where a file goes, no file where a folder goes.
    while IFS= read -r -d '' staged; do
        target=${staged#"$staging"}
        if [ -d "$staged" ] && [ ! -L "$staged" ]; then
            if [ -e "$target" ] && [ ! -d "$target" ]; then
                printf 'Cannot install: %q is in the way of a folder. Nothing was written.\n' "$target" >&2
                exit 1
            fi
        elif [ -d "$target" ] && [ ! -L "$target" ]; then
            printf 'Cannot install: the folder %q is in the way of a file. Nothing was written.\n' "$target" >&2
            exit 1
        fi
    done < <(find "$staging" -mindepth 1 -print0)

    while IFS= read -r -d '' staged; do
        target=${staged#"$staging"}
        case $target in
        "$install_appdir"/Dornel/*)
            # The user's data: only what is missing is laid out, and never recorded.
            if [ ! -e "$target" ] && [ ! -L "$target" ]; then
                make_recorded_folder "$install_appdir" || exit 1
                mkdir -p -- "${target%/*}" || exit 1
                cp -p -- "$staged" "$target" || exit 1
            fi
            continue
            ;;
        "$install_bindir/korvant")
            if { [ -e "$target" ] || [ -L "$target" ]; } &&
                [ "$(readlink -- "$target")" != "$install_appdir/korvant" ]; then
                printf 'Note: %q is not Korvant Lite'"'"'s and was left as it is; start the program as %q.\n' \
                    "$target" "$install_appdir/korvant" >&2
                command=$install_appdir/korvant
                continue
            fi
            ;;
        esac
        make_recorded_folder "${target%/*}" || exit 1
        # Written beside its place, then renamed over it: a program running from the old
        # file keeps it, and a link already there is replaced, never written through.
        install_pending=${target%/*}/.korvant-install.tmp
        cp -P -p -- "$staged" "$install_pending" || exit 1
        mv -f -T -- "$install_pending" "$target" || exit 1
        install_pending=''
        install_record+=("file $target")
    done < <(find "$staging" -mindepth 1 ! -type d -print0 | sort -z)

    save_install_record
    rm -rf -- "$staging"
    trap - EXIT
    refresh_desktop_caches
    echo "Installed: $install_appdir/korvant"
    echo "Command:   $command"
    echo "Launcher:  $install_datahome/applications/$install_id.desktop"
    case ":$PATH:" in
    *":$install_bindir:"*) ;;
    *) echo "Note: $install_bindir is not on your PATH yet (Debian adds it at your next login)." ;;
    esac
}

# True when PATH is written as install writes its paths: absolute, no ".", "..", "//".
plain_path() {
    case $1 in
    /*) ;;
    *) return 1 ;;
    esac
    case $1/ in
    *//* | */./* | */../*) return 1 ;;
    esac
}

# True when FILE is a path install writes (Dornel's files are not).
installed_path() { # FILE
    local size
    plain_path "$1" || return 1
    case $1 in
    "$install_appdir"/Dornel | "$install_appdir"/*/*) return 1 ;;
    "$install_appdir"/* | "$install_bindir/korvant") return 0 ;;
    "$install_datahome/applications/$install_id.desktop") return 0 ;;
    "$install_datahome/metainfo/$install_id.metainfo.xml") return 0 ;;
    "$install_datahome"/icons/hicolor/*)
        size=${1#"$install_datahome"/icons/hicolor/}
        size=${size%%/*}
        [ "$1" = "$install_datahome/icons/hicolor/$size/apps/$install_id.png" ] ||
            [ "$1" = "$install_datahome/icons/hicolor/$size/apps/$install_id.svg" ]
        ;;
    *) return 1 ;;
    esac
}

# True when FOLDER holds, or is, a folder install writes into (Dornel excepted).
installed_folder() { # FOLDER
    local inside
    plain_path "$1" || return 1
    for inside in "$install_appdir" "$install_bindir" "$install_datahome/applications" \
        "$install_datahome/metainfo"; do
        case $inside/ in "$1"/*) return 0 ;; esac
    done
    case $1 in
    "$install_datahome"/icons/hicolor/*)
        # A size's folder or its apps folder.
        inside=${1#"$install_datahome"/icons/hicolor/}
        [[ $inside != */* || ($inside == */apps && ${inside%/apps} != */*) ]]
        return
        ;;
    *) case $install_datahome/icons/hicolor/ in "$1"/*) return 0 ;; esac ;;
    esac
    return 1
}

# The program's "Start at login in the tray" entry goes with the program it starts: removed
# when it is a plain file whose Exec line starts this installed copy, as the program writes
# it; an entry starting another copy, or edited by the user, stays.
remove_autostart_entry() {
    local config=${XDG_CONFIG_HOME:-} entry program quoted
    case $config in /*) ;; *) config=$HOME/.config ;; esac
    entry=$config/autostart/$install_id.desktop
    [ -f "$entry" ] && [ ! -L "$entry" ] || return 0
    for program in "$install_appdir/korvant" "$(realpath -m -- "$install_appdir/korvant")"; do
        # Quoted as a desktop entry's Exec argument: '"', '`', '$' and '\' escaped, then
        # every backslash doubled and '%' written '%%'.
        quoted=${program//\\/\\\\}
        quoted=${quoted//\"/\\\"}
        quoted=${quoted//\`/\\\`}
        quoted=${quoted//\$/\\\$}
        quoted=${quoted//\\/\\\\}
        quoted=${quoted//%/%%}
        if grep -Fxq -- "Exec=\"$quoted\" --tray" "$entry"; then
            rm -f -- "$entry"
            printf 'Removed the start at login entry %s.\n' "$entry"
            return 0
        fi
    done
}

# user_uninstall PURGE: removes what the record lists that install wrote; with PURGE=1
# Dornel too.
user_uninstall() {
    local purge=$1 kind path data=$install_appdir/Dornel target folders=()
    if [ ! -f "$install_manifest" ]; then
        printf 'Nothing installed at %s (no %s).\n' "$install_appdir" "$install_manifest" >&2
    else
        while IFS= read -r line; do
            case $line in
            "file "* | "folder "*) kind=${line%% *} path=${line#* } ;;
            /*) kind=file path=$line ;; # a record of the first format: bare paths
            *) continue ;;
            esac
            if [ "$kind" = folder ]; then
                if installed_folder "$path"; then
                    folders+=("$path")
                else
                    printf 'Left alone (not a folder install makes): %q\n' "$path" >&2
                fi
                continue
            fi
            if ! installed_path "$path"; then
                printf 'Left alone (not a file install writes): %q\n' "$path" >&2
            elif [ "$path" = "$install_bindir/korvant" ]; then
                # Only the link to this program.
                if [ -L "$path" ] && [ "$(readlink -- "$path")" = "$install_appdir/korvant" ]; then
                    rm -f -- "$path"
                fi
            elif [ -f "$path" ] && [ ! -L "$path" ]; then
                rm -f -- "$path"
            elif [ -e "$path" ] || [ -L "$path" ]; then
                printf 'Left alone (no longer the file install wrote): %q\n' "$path" >&2
            fi
        done <"$install_manifest"
        rm -f -- "$install_manifest"
    fi

    remove_autostart_entry

    if ((purge)); then
        if [ -L "$data" ]; then
            # The data lives elsewhere, maybe shared with another copy: only the link is
            # this program's.
            target=$(readlink -- "$data")
            rm -f -- "$data"
            printf 'Removed the link %s; the data folder it pointed to, %s, is yours and was left as it is.\n' \
                "$data" "$target"
        elif [ -d "$data" ]; then
            rm -rf -- "$data"
            printf 'Removed the data folder %s.\n' "$data"
        fi
    elif [ -e "$data" ] || [ -L "$data" ]; then
        printf 'Kept the data folder %s (remove it with: %s uninstall --purge).\n' "$data" "$0"
    fi

    # The folders install made, deepest first, each only when empty; the program's own
    # folder too, whoever made it.
    folders+=("$install_appdir")
    install_record=()
    while IFS= read -r -d '' path; do
        if [ -d "$path" ] && [ ! -L "$path" ]; then rmdir -- "$path" 2>/dev/null || true; fi
        # One still there (holding Dornel) stays on the record, for a later --purge.
        if [ -d "$path" ] && [ "$path" != "$install_appdir" ]; then
            install_record+=("folder $path")
        fi
    done < <(for path in "${folders[@]}"; do
        printf '%s\t%s\0' "$(tr -dc / <<<"$path" | wc -c)" "$path"
    done | sort -z -rn | cut -z -f2-)
    save_install_record
    refresh_desktop_caches
}
