#!/usr/bin/env bash
# Runs a windows-preset program under Wine (ctest's emulator, or by hand) with Qt from
# VELMORA_QT_WINDOWS; VELMORA_WINE_LIMIT=SECONDS ends it after that long, saying what it
# waits on. WINEPREFIX defaults to a throwaway prefix in the build folder.
# Usage: scripts/wine-run.sh PROGRAM.exe [ARGS...]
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

# Wine's helpers (services, the desktop) inherit the output and outlive the program:
# a file, not ctest's pipe, which it would wait on until they end.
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
