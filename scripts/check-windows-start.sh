#!/usr/bin/env bash
# Tries the Windows downloads as a player would, under Wine in a throwaway
# prefix: installs the installer silently (/S), starts the installed program,
# then starts the program unpacked from the zip. Each must show its window
# titled "Velmora", finding its DLLs and plugins beside itself. Screenshots go
# to build/windows/start-*.png. Run scripts/package-windows.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ]; then
    scripts/deps.sh xvfb xauth
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
scripts/deps.sh wine64 xdotool unzip imagemagick

out=$PWD/build/windows
installer=$(ls "$out"/velmora-*-windows-x64-setup.exe)
zip=$(ls "$out"/velmora-*-windows-x64.zip)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$scratch"' EXIT

"$wine" wineboot --init </dev/null >/dev/null 2>&1
"$wineserver" -w

# Starts a program and waits for its window; a program that cannot load a DLL
# or its platform plugin never shows one.
shows_its_window() {
    local exe=$1 name=$2 window=""
    "$wine" "$exe" </dev/null >"$scratch/$name.log" 2>&1 &
    for _ in $(seq 60); do
        window=$(xdotool search --name '^Velmora$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
        sleep 1
    done
    if [ -z "$window" ]; then
        echo "$name: no window titled Velmora appeared" >&2
        cat "$scratch/$name.log" >&2
        return 1
    fi
    sleep 2
    import -window root "$out/start-$name.png"
    echo "$name: window $window titled Velmora is shown (screenshot build/windows/start-$name.png)"
    "$wineserver" -k
    wait || true
}

echo "== installing silently: $(basename "$installer") /S"
"$wine" "$installer" /S </dev/null >/dev/null 2>&1
program_files=$WINEPREFIX/drive_c/Program\ Files/Velmora
start_menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Velmora.lnk
for file in "$program_files/velmora.exe" "$program_files/Uninstall.exe" \
    "$program_files/platforms/qwindows.dll" "$start_menu"; do
    [ -f "$file" ] || { echo "not installed: ${file#"$WINEPREFIX"/}" >&2; exit 1; }
done
shows_its_window "$program_files/velmora.exe" installed

echo "== uninstalling silently"
"$wine" "$program_files/Uninstall.exe" /S </dev/null >/dev/null 2>&1
for _ in $(seq 30); do
    [ ! -e "$program_files/velmora.exe" ] && [ ! -e "$start_menu" ] && break
    sleep 1
done
[ ! -e "$program_files/velmora.exe" ] && [ ! -e "$start_menu" ] ||
    { echo "the uninstaller left the program behind" >&2; exit 1; }
"$wineserver" -w

echo "== from the zip"
unzip -q "$zip" -d "$scratch/zip"
shows_its_window "$(ls "$scratch"/zip/*/velmora.exe)" zip
echo "== the Windows release installs, starts and uninstalls"
