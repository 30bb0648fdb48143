#!/bin/sh
# Starts a program of this folder (velmora for AppRun and velmora, and the
# program of its own name for any other copy) from wherever the folder lies.
# First it makes sure the system can run it: glibc new enough and every
# library found. If not, it says why in a dialog (where there is a display
# and a dialog program), on stderr and in ~/.cache/velmora/start.log,
# rather than leave the player with loader lines or nothing at all.
#
# velmora --install-menu-entry  puts Velmora in the desktop's menu, started
#                               from this folder; --remove-menu-entry takes
#                               it out again.
here=$(dirname "$(readlink -f "$0")")
name=$(basename "$0")
[ "$name" = AppRun ] && name=velmora
program=$here/usr/bin/$name
glibc_needed=2.31

tell() {
    printf '%s\n' "$1" >&2
    log=${XDG_CACHE_HOME:-$HOME/.cache}/velmora
    mkdir -p "$log" 2>/dev/null && printf '%s\n' "$1" >"$log/start.log" 2>/dev/null
    # A window only for the window's program, and only where one can show.
    [ "$name" = velmora ] || return 0
    [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || return 0
    if command -v kdialog >/dev/null 2>&1; then
        kdialog --title Velmora --error "$1" >/dev/null 2>&1 && return 0
    fi
    if command -v zenity >/dev/null 2>&1; then
        zenity --error --title=Velmora --no-markup --text="$1" >/dev/null 2>&1 && return 0
    fi
    if [ -n "${DISPLAY:-}" ] && command -v xmessage >/dev/null 2>&1; then
        xmessage -center -title Velmora "$1" >/dev/null 2>&1
    fi
    return 0
}

# The menu entry: the folder's own entry with this folder's paths, absolute
# (Exec quoted as the desktop entry format asks), and its icon beside the
# user's others.
data=${XDG_DATA_HOME:-$HOME/.local/share}
entry=$data/applications/velmora.desktop
icon=$data/icons/hicolor/256x256/apps/velmora.png
if [ "$name" = velmora ] && [ "$#" -eq 1 ]; then
    case $1 in
    --install-menu-entry)
        # Inside the quotes \ " ` $ take a backslash, % is doubled, and then
        # each backslash is doubled again for the file's own escapes.
        exec_path=$(printf '%s\n' "$here/velmora" |
            sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g' -e 's/\\/\\\\/g')
        plain() { printf '%s\n' "$1" | sed -e 's/\\/\\\\/g'; }
        mkdir -p "$data/applications" "$(dirname "$icon")" &&
            cp "$here/velmora.png" "$icon.new" && mv "$icon.new" "$icon" || exit 1
        while IFS= read -r line; do
            case $line in
            Exec=*) printf 'Exec="%s"\n' "$exec_path" ;;
            Icon=*) printf 'Icon=%s\n' "$(plain "$icon")" ;;
            TryExec=*) ;;
            *)
                printf '%s\n' "$line"
                if [ "$line" = Type=Application ]; then printf 'TryExec=%s\n' "$(plain "$here/velmora")"; fi
                ;;
            esac
        done <"$here/velmora.desktop" >"$entry.new" && mv "$entry.new" "$entry" || exit 1
        command -v update-desktop-database >/dev/null 2>&1 &&
            update-desktop-database "$data/applications" >/dev/null 2>&1
        printf 'Velmora: %s\n' "$entry"
        exit 0
        ;;
    --remove-menu-entry)
        rm -f "$entry" "$icon" || exit 1
        command -v update-desktop-database >/dev/null 2>&1 &&
            update-desktop-database "$data/applications" >/dev/null 2>&1
        exit 0
        ;;
    esac
fi

# glibc's version, as getconf or ldd tell it; neither there, no glibc to
# check, and the loader says the rest.
have=$(getconf GNU_LIBC_VERSION 2>/dev/null)
have=${have#glibc }
[ -n "$have" ] || have=$(ldd --version 2>/dev/null | sed -n '1s/.* \([0-9][0-9]*\.[0-9][0-9]*\)$/\1/p')
if [ -n "$have" ]; then
    major=${have%%.*}
    minor=${have#*.}
    minor=${minor%%[!0-9]*}
    if [ "$major" -lt 2 ] || { [ "$major" -eq 2 ] && [ "${minor:-0}" -lt 31 ]; }; then
        tell "Velmora не может запуститься: нужна glibc $glibc_needed или новее, а в системе $have.
Velmora cannot start: it needs glibc $glibc_needed or later, and this system has $have."
        exit 1
    fi
fi

# Every library of the program and of the platform plugins the session will
# load, as the loader finds them (the folder's own first, by their RPATH);
# the loader in trace mode, as ldd runs it, names each one it misses.
loader=/lib64/ld-linux-x86-64.so.2
if [ -x "$loader" ]; then
    elves=$program
    # A window's program: the platform of each display the session has.
    if [ "$name" = velmora ]; then
        [ -n "${DISPLAY:-}" ] && elves="$elves
$here/usr/plugins/platforms/libqxcb.so"
        [ -n "${WAYLAND_DISPLAY:-}" ] && elves="$elves
$here/usr/plugins/platforms/libqwayland-generic.so"
    fi
    missing=$(printf '%s\n' "$elves" | while IFS= read -r elf; do
        [ -f "$elf" ] && LD_TRACE_LOADED_OBJECTS=1 "$loader" "$elf" 2>/dev/null
    done | sed -n 's/^[[:space:]]*\([^[:space:]]*\) => not found$/\1/p' | sort -u)
    if [ -n "$missing" ]; then
        count=$(printf '%s\n' "$missing" | wc -l)
        missing=$(printf '%s\n' "$missing" | sed ':a;N;$!ba;s/\n/, /g')
        if [ "$count" -eq 1 ]; then
            tell "Velmora не может запуститься: нужна библиотека $missing, а в системе её нет.
Velmora cannot start: it needs the library $missing, and this system does not have it."
        else
            tell "Velmora не может запуститься: нужны библиотеки $missing, а в системе их нет.
Velmora cannot start: it needs the libraries $missing, and this system does not have them."
        fi
        exit 1
    fi
fi

exec "$program" "$@"
