#!/bin/sh
# Starts this folder's program of the script's name (AppRun: velmora) from wherever the
# folder lies, after checking the system can run it; if not, it says why, with the packages
# to install (dialog, stderr, ~/.cache/velmora/start.log), rather than leave loader lines.
# velmora --install-menu-entry / --remove-menu-entry: Velmora in the desktop's menu.
here=$(dirname "$(readlink -f "$0")")
name=$(basename "$0")
[ "$name" = AppRun ] && name=velmora
program=$here/usr/bin/$name
glibc_needed=2.31

# start.log says how the last start went, good or not.
log() {
    logs=${XDG_CACHE_HOME:-$HOME/.cache}/velmora
    mkdir -p "$logs" 2>/dev/null && printf '%s\n' "$1" >"$logs/start.log" 2>/dev/null
}

tell() {
    printf '%s\n' "$1" >&2
    log "$1"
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
        # Its text as UTF-8, so that the Russian shows.
        xmessage -xrm '*international: true' -center -title Velmora "$1" >/dev/null 2>&1
    fi
    return 0
}

# A drive mounted noexec runs no program from it, this script only through
# "sh velmora".
if [ "${1:-}" != --remove-menu-entry ] && command -v findmnt >/dev/null 2>&1 &&
    findmnt -n -o OPTIONS -T "$here" 2>/dev/null | tr , '\n' | grep -qx noexec; then
    tell "Velmora не может запуститься: папка $here лежит на диске, смонтированном с noexec, а с него программы не запускаются. Перенесите папку на другой диск (например, в домашнюю папку).
Velmora cannot start: the folder $here lies on a drive mounted noexec, from which no program can run. Move the folder to another drive (your home folder, say)."
    exit 1
fi

# The menu entry: the folder's own, with this folder's absolute paths and its icon
# beside the user's others.
data=${XDG_DATA_HOME:-$HOME/.local/share}
entry=$data/applications/velmora.desktop
icon=$data/icons/hicolor/256x256/apps/velmora.png
if [ "$name" = velmora ] && [ "$#" -eq 1 ]; then
    case $1 in
    --install-menu-entry)
        # A line break would end the entry's line; no escape of the format
        # carries another control character to every reader.
        if [ "$(printf '%s' "$here" | LC_ALL=C tr -d '\001-\037\177')" != "$here" ]; then
            tell "Velmora не может создать пункт меню: в имени папки есть перевод строки или другой управляющий знак. Переименуйте папку или перенесите Velmora в другую.
Velmora cannot create the menu entry: the folder's name holds a line break or another control character. Rename the folder or move Velmora to another."
            exit 1
        fi
        # Exec's quoting: \ " ` $ escaped, % doubled, then every backslash doubled for the
        # file's escapes. Run by sh, as GLib looks up Exec's program before it undoes %%.
        exec_path=$(printf '%s\n' "$here/velmora" |
            sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g' -e 's/\\/\\\\/g')
        plain() { printf '%s\n' "$1" | sed -e 's/\\/\\\\/g'; }
        mkdir -p "$data/applications" "$(dirname "$icon")" &&
            cp "$here/velmora.png" "$icon.new" && mv "$icon.new" "$icon" || exit 1
        while IFS= read -r line; do
            case $line in
            Exec=*) printf 'Exec=sh "%s"\n' "$exec_path" ;;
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

# The window needs a display; velmora-cli does not.
if [ "$name" = velmora ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    tell "Velmora не может запуститься: нет экрана (ни X11, ни Wayland). Запустите её на рабочем столе; без экрана работает velmora-cli.
Velmora cannot start: there is no display (neither X11 nor Wayland). Start it on a desktop; velmora-cli works without one."
    exit 1
fi

# The package that brings each library Velmora takes from the system, on
# Debian and Ubuntu, then on Fedora.
package_of() {
    case $1 in
    libX11.so.6) echo "libx11-6 libX11" ;;
    libX11-xcb.so.1) echo "libx11-xcb1 libX11-xcb" ;;
    libXext.so.6) echo "libxext6 libXext" ;;
    libXfixes.so.3) echo "libxfixes3 libXfixes" ;;
    libXxf86vm.so.1) echo "libxxf86vm1 libXxf86vm" ;;
    libXcursor.so.1) echo "libxcursor1 libXcursor" ;;
    libxshmfence.so.1) echo "libxshmfence1 libxshmfence" ;;
    libxcb.so.1) echo "libxcb1 libxcb" ;;
    libxcb-dri2.so.0) echo "libxcb-dri2-0 libxcb" ;;
    libxcb-dri3.so.0) echo "libxcb-dri3-0 libxcb" ;;
    libxcb-glx.so.0) echo "libxcb-glx0 libxcb" ;;
    libxcb-present.so.0) echo "libxcb-present0 libxcb" ;;
    libxcb-shm.so.0) echo "libxcb-shm0 libxcb" ;;
    libxcb-sync.so.1) echo "libxcb-sync1 libxcb" ;;
    libxcb-xfixes.so.0) echo "libxcb-xfixes0 libxcb" ;;
    libGL.so.1) echo "libgl1 libglvnd-glx" ;;
    libGLX.so.0) echo "libglx0 libglvnd-glx" ;;
    libEGL.so.1) echo "libegl1 libglvnd-egl" ;;
    libOpenGL.so.0) echo "libopengl0 libglvnd-opengl" ;;
    libGLdispatch.so.0) echo "libglvnd0 libglvnd" ;;
    libwayland-client.so.0) echo "libwayland-client0 libwayland-client" ;;
    libwayland-cursor.so.0) echo "libwayland-cursor0 libwayland-cursor" ;;
    libwayland-egl.so.1) echo "libwayland-egl1 libwayland-egl" ;;
    libwayland-server.so.0) echo "libwayland-server0 libwayland-server" ;;
    libdrm.so.2) echo "libdrm2 libdrm" ;;
    libgbm.so.1) echo "libgbm1 mesa-libgbm" ;;
    libexpat.so.1) echo "libexpat1 expat" ;;
    libz.so.1) echo "zlib1g zlib" ;;
    libfontconfig.so.1) echo "libfontconfig1 fontconfig" ;;
    libfreetype.so.6) echo "libfreetype6 freetype" ;;
    libharfbuzz.so.0) echo "libharfbuzz0b harfbuzz" ;;
    libdbus-1.so.3) echo "libdbus-1-3 dbus-libs" ;;
    libstdc++.so.6) echo "libstdc++6 libstdc++" ;;
    libgcc_s.so.1) echo "libgcc-s1 libgcc" ;;
    esac
}

# The loader in trace mode (as ldd runs it) names each library it misses of the program
# and of the session's platform plugins, the folder's own found first by their RPATH.
loader=/lib64/ld-linux-x86-64.so.2
if [ -x "$loader" ]; then
    elves=$program
    # A window's program: the platform of each display the session has, and
    # on Wayland what draws and decorates its window.
    if [ "$name" = velmora ]; then
        [ -n "${DISPLAY:-}" ] && elves="$elves
$here/usr/plugins/platforms/libqxcb.so"
        [ -n "${WAYLAND_DISPLAY:-}" ] && elves="$elves
$here/usr/plugins/platforms/libqwayland-generic.so
$here/usr/plugins/platforms/libqwayland-egl.so
$here/usr/plugins/wayland-graphics-integration-client/libqt-plugin-wayland-egl.so"
    fi
    missing=$(printf '%s\n' "$elves" | while IFS= read -r elf; do
        [ -f "$elf" ] && LD_TRACE_LOADED_OBJECTS=1 "$loader" "$elf" 2>/dev/null
    done | sed -n 's/^[[:space:]]*\([^[:space:]]*\) => not found$/\1/p' | sort -u)
    if [ -n "$missing" ]; then
        count=$(printf '%s\n' "$missing" | wc -l)
        debian=$(for lib in $missing; do package_of "$lib"; done | cut -d' ' -f1 | sort -u | paste -sd' ' -)
        fedora=$(for lib in $missing; do package_of "$lib"; done | cut -d' ' -f2 | sort -u | paste -sd' ' -)
        missing=$(printf '%s\n' "$missing" | paste -sd, - | sed 's/,/, /g')
        ru_packages="" en_packages=""
        if [ -n "$debian" ]; then
            ru_packages="
Установите: в Debian и Ubuntu $debian, в Fedora $fedora."
            en_packages="
Install: on Debian and Ubuntu $debian, on Fedora $fedora."
        fi
        if [ "$count" -eq 1 ]; then
            tell "Velmora не может запуститься: нужна библиотека $missing, а в системе её нет.$ru_packages
Velmora cannot start: it needs the library $missing, and this system does not have it.$en_packages"
        else
            tell "Velmora не может запуститься: нужны библиотеки $missing, а в системе их нет.$ru_packages
Velmora cannot start: it needs the libraries $missing, and this system does not have them.$en_packages"
        fi
        exit 1
    fi
fi

# Without a font that fontconfig finds, every letter is an empty box.
if [ "$name" = velmora ]; then
    if command -v fc-list >/dev/null 2>&1; then
        fonts=$(fc-list : family 2>/dev/null | head -n 1)
    else
        # fontconfig's own folders, where its tool is not there to ask.
        fonts=$(find -L /usr/share/fonts /usr/local/share/fonts "${XDG_DATA_HOME:-$HOME/.local/share}/fonts" \
            "$HOME/.fonts" -type f \( -name '*.tt[fc]' -o -name '*.otf' -o -name '*.pf[ab]' -o -name '*.pcf*' \) \
            2>/dev/null | head -n 1)
    fi
    if [ -z "$fonts" ]; then
        tell "Velmora не может запуститься: в системе нет ни одного шрифта. Установите пакет fonts-dejavu-core (Debian и Ubuntu) или dejavu-sans-fonts (Fedora).
Velmora cannot start: this system has no font. Install the package fonts-dejavu-core (Debian and Ubuntu) or dejavu-sans-fonts (Fedora)."
        exit 1
    fi
fi

# On Wayland the keyboard's layouts come from xkb-data, which xkbcommon
# reads at the first key press.
if [ "$name" = velmora ] && [ -n "${WAYLAND_DISPLAY:-}" ]; then
    xkb=${XKB_CONFIG_ROOT:-/usr/share/X11/xkb}
    if [ ! -f "$xkb/rules/evdev" ]; then
        tell "Velmora не может запуститься на Wayland: нет данных клавиатуры ($xkb). Установите пакет xkb-data (Debian и Ubuntu) или xkeyboard-config (Fedora).
Velmora cannot start on Wayland: the keyboard's data ($xkb) is missing. Install the package xkb-data (Debian and Ubuntu) or xkeyboard-config (Fedora)."
        exit 1
    fi
fi

[ "$name" = velmora ] && log "Velmora запущена: всё, что ей нужно, в системе есть.
Velmora started: the system has all it needs."
exec "$program" "$@"
