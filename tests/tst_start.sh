#!/usr/bin/env bash
# The window with no display, and packaging/start.sh in a tarball's folder with a
# stand-in program: what a player can lack said in both languages, and the menu entry
# for odd folder names validated and started by GLib (gio launch).
# Usage: tst_start.sh START_SCRIPT DESKTOP_ENTRY VELMORA
set -uo pipefail
start_script=$1 desktop=$2 velmora=$3

for tool in desktop-file-validate gio; do
    command -v "$tool" >/dev/null || { echo "SKIP: no $tool (scripts/deps.sh --test)"; exit 77; }
done

scratch=$(mktemp -d)
mounted=""
cleanup() {
    [ -z "$mounted" ] || umount "$mounted" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The tarball's folder under FOLDER; its program notes its arguments in $scratch/ran.
lay_folder() {
    local folder=$1
    mkdir -p "$folder/usr/bin"
    install -m 755 "$start_script" "$folder/velmora"
    cp "$desktop" "$folder/velmora.desktop"
    printf 'png' >"$folder/velmora.png"
    printf '#!/bin/sh\nprintf "%%s\\n" "started $*" >>"%s/ran"\n' "$scratch" >"$folder/usr/bin/velmora"
    chmod 755 "$folder/usr/bin/velmora"
}

# In a home of its own with only VAR=VALUE... [-- ARGS]; sets status, err and log.
start() {
    local folder=$1 variables=()
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        variables+=("$1")
        shift
    done
    [ $# -eq 0 ] || shift
    rm -f "$scratch/ran"
    env -i PATH=/usr/bin:/bin HOME="$scratch/home" "${variables[@]}" timeout 30 sh "$folder/velmora" "$@" \
        >"$scratch/out" 2>"$scratch/err"
    status=$?
    err=$(cat "$scratch/err")
    log=$(cat "$scratch/home/.cache/velmora/start.log" 2>/dev/null)
}

# Exit 1, the words in both languages on stderr and in the log, no program started.
refused() {
    local case=$1 russian=$2 english=$3
    [ "$status" -eq 1 ] || fail "$case: ended with $status, not 1 ($err)"
    [[ $err == *"$russian"* && $err == *"$english"* ]] || fail "$case: stderr says: $err"
    [ "$log" = "$err" ] || fail "$case: start.log says: $log"
    [ ! -e "$scratch/ran" ] || fail "$case: the program was started all the same"
}

echo "-- the window's program with no display"
words=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 30 "$velmora" 2>&1 >/dev/null)
status=$?
[ "$status" -eq 1 ] || fail "velmora with no display ended with $status, not 1: $words"
[[ $words == "Velmora не может запуститься: нет экрана (ни X11, ни Wayland)"*"Velmora cannot start: there is no display"* ]] ||
    fail "velmora with no display says: $words"

echo "-- the start script"
folder="$scratch/Мои игры/velmora"
lay_folder "$folder"
start "$folder"
refused "no display" "Velmora не может запуститься: нет экрана (ни X11, ни Wayland)" \
    "Velmora cannot start: there is no display (neither X11 nor Wayland)"
# A display the start's dialogs cannot reach: the words still go to stderr.
start "$folder" DISPLAY=:75
[ "$status" -eq 0 ] && [ -e "$scratch/ran" ] || fail "a good start: ended with $status ($err), program started: $(cat "$scratch/ran" 2>/dev/null)"
[[ $log == "Velmora запущена"*"Velmora started"* ]] || fail "a good start left start.log saying: $log"

# fontconfig told to read no folder finds no font.
printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' >"$scratch/fonts.conf"
if command -v fc-list >/dev/null; then
    start "$folder" DISPLAY=:75 FONTCONFIG_FILE="$scratch/fonts.conf"
    refused "no font" "нет ни одного шрифта. Установите пакет fonts-dejavu-core (Debian и Ubuntu) или dejavu-sans-fonts (Fedora)" \
        "this system has no font. Install the package fonts-dejavu-core (Debian and Ubuntu) or dejavu-sans-fonts (Fedora)"
fi
start "$folder" WAYLAND_DISPLAY=wayland-75 XKB_CONFIG_ROOT="$scratch/no-xkb"
refused "no xkb-data on Wayland" "нет данных клавиатуры ($scratch/no-xkb). Установите пакет xkb-data (Debian и Ubuntu)" \
    "the keyboard's data ($scratch/no-xkb) is missing. Install the package xkb-data (Debian and Ubuntu)"
# On X11 the server gives the keyboard's layout.
start "$folder" DISPLAY=:75 XKB_CONFIG_ROOT="$scratch/no-xkb"
[ "$status" -eq 0 ] || fail "X11 without xkb-data: ended with $status ($err)"

echo "-- the menu entry, for folder names a player may give"
names=('с пробелом и "кавычками"' "it's \$(touch pwned)" 'a `touch pwned` b' '100% \ 5' 'a;b $HOME' 'Игры')
for name in "${names[@]}"; do
    folder="$scratch/games/$name/velmora"
    lay_folder "$folder"
    data="$scratch/data"
    rm -rf "$data"
    start "$folder" XDG_DATA_HOME="$data" -- --install-menu-entry
    entry=$data/applications/velmora.desktop
    if [ "$status" -ne 0 ] || [ ! -f "$entry" ]; then
        fail "[$name] --install-menu-entry ended with $status: $err"
        continue
    fi
    validated=$(desktop-file-validate "$entry" 2>&1) || fail "[$name] desktop-file-validate: $validated"
    [ "$(grep -c '^Exec=' "$entry")" -eq 1 ] || fail "[$name] the entry has $(grep -c '^Exec=' "$entry") Exec lines"
    grep -qxF "Icon=$(printf '%s' "$data/icons/hicolor/256x256/apps/velmora.png" | sed 's/\\/\\\\/g')" "$entry" ||
        fail "[$name] the entry's icon: $(grep '^Icon=' "$entry")"
    rm -f "$scratch/ran"
    (cd "$scratch" && env -i PATH=/usr/bin:/bin HOME="$scratch/home" XDG_DATA_HOME="$data" DISPLAY=:75 \
        timeout 30 gio launch "$entry" >"$scratch/gio" 2>&1) || fail "[$name] gio launch: $(cat "$scratch/gio")"
    for _ in $(seq 100); do
        [ -s "$scratch/ran" ] && break
        sleep 0.1
    done
    [ "$(cat "$scratch/ran" 2>/dev/null)" = "started " ] ||
        fail "[$name] GLib's start of the entry: $(cat "$scratch/gio" "$scratch/ran" 2>/dev/null)"
    [ ! -e "$scratch/pwned" ] || fail "[$name] the folder's name ran a command"
    start "$folder" XDG_DATA_HOME="$data" -- --remove-menu-entry
    [ ! -e "$entry" ] || fail "[$name] --remove-menu-entry left the entry"
done
for name in $'x\nExec=touch pwned\nX-A=' $'tab\there'; do
    folder="$scratch/games/$name/velmora"
    lay_folder "$folder"
    rm -rf "$data"
    start "$folder" XDG_DATA_HOME="$data" -- --install-menu-entry
    refused "a control character in [$name]" "Velmora не может создать пункт меню: в имени папки есть перевод строки" \
        "Velmora cannot create the menu entry: the folder's name holds a line break"
    [ ! -e "$data/applications/velmora.desktop" ] || fail "[$name] an entry was written"
done

echo "-- a folder on a drive mounted noexec"
if [ "$(id -u)" -eq 0 ] && mkdir -p "$scratch/noexec" && mount -t tmpfs -o noexec tmpfs "$scratch/noexec" 2>/dev/null; then
    mounted=$scratch/noexec
    lay_folder "$mounted/velmora"
    start "$mounted/velmora" DISPLAY=:75
    refused "noexec" "смонтированном с noexec, а с него программы не запускаются" \
        "lies on a drive mounted noexec, from which no program can run"
else
    echo "(not tried: mounting needs root)"
fi

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
