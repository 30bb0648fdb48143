#!/usr/bin/env bash
# Runs a Windows program of the windows preset under Wine: ctest's emulator
# for every test, and the way to start the cross-built program by hand.
# Usage: scripts/wine-run.sh PROGRAM.exe [ARGS...]
# The Qt it links is VELMORA_QT_WINDOWS (scripts/build-qt-windows.sh prints it);
# WINEPREFIX defaults to a throwaway prefix in the build folder.
# VELMORA_WINE_LIMIT=SECONDS (the tests set it) ends the program after that
# long, saying what it waits on; the prefix's making always has a limit.
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib/limit.sh
. "$project/scripts/lib/limit.sh"
wine=${VELMORA_WINE:-/usr/lib/wine/wine64}
export WINEPREFIX=${WINEPREFIX:-$project/build/windows/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

# Wine hands a Unix variable to the program only as WINE<name>: Qt's own
# settings (QT_QPA_PLATFORM, QT_SCALE_FACTOR, ...) must go that way.
while IFS='=' read -r name _; do
    case $name in QT_*) export "WINE$name=${!name}" ;; esac
done < <(env)

# Where the DLLs are: Qt's and the MinGW runtime's.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
dirs=()
[ -n "${VELMORA_QT_WINDOWS:-}" ] && dirs+=("$VELMORA_QT_WINDOWS/bin")
for runtime in libstdc++-6.dll libwinpthread-1.dll; do
    dirs+=("$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=$runtime)")")
done
winepath=""
for dir in "${dirs[@]}"; do
    winepath+="${winepath:+;}$(windows_path "$(cd "$dir" && pwd)")"
done
export WINEPATH="$winepath${WINEPATH:+;$WINEPATH}"

# One test at a time makes the prefix; the others wait for it.
mkdir -p "$WINEPREFIX"
exec 9>"$WINEPREFIX.lock"
flock -w 280 9 || { echo "TIMED OUT: waiting 280 s for $WINEPREFIX.lock, held by another test" >&2; exit 1; }
# The server outlives the program: started here, away from the caller's
# output, or ctest would wait for it to close the test's pipes.
wineserver=${wine%/*}/wineserver
limit 120 "starting the Wine server" "$wineserver" -p10 </dev/null >/dev/null 2>&1 9>&- || true
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    limit 300 "making the Wine prefix" "$wine" wineboot --init </dev/null >/dev/null 2>&1 9>&-
    limit 300 "the Wine prefix settling" "$wineserver" -w 9>&- || true
    limit 120 "starting the Wine server" "$wineserver" -p10 </dev/null >/dev/null 2>&1 9>&- || true
fi
flock -u 9
exec 9>&-

# Wine's own helper processes (services, the desktop) inherit the program's
# output and outlive it: they are given a file, not the caller's pipe, which
# ctest would otherwise wait on until they end.
output=$(mktemp)
trap 'rm -f "$output"' EXIT
status=0
if [ -n "${VELMORA_WINE_LIMIT:-}" ]; then
    limit "$VELMORA_WINE_LIMIT" "${*##*/}" "$wine" "$@" </dev/null >"$output" 2>&1 || status=$?
else
    "$wine" "$@" </dev/null >"$output" 2>&1 || status=$?
fi
cat "$output"
exit "$status"
