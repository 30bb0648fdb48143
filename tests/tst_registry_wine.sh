#!/usr/bin/env bash
# No new key in HKLM or HKCU after a window's start, a find, an Add and a restore, by
# regedit's exports; a prefix of its own so no other test's keys come in between.
# Usage: tst_registry_wine.sh VELMORA.EXE VELMORA-CLI.EXE DEFAULT.IDE
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
project=$(cd "$here/.." && pwd)
# shellcheck source=scripts/lib/limit.sh
. "$project/scripts/lib/limit.sh"
window=$1 cli=$2 fixture=$3

scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix
wineserver=/usr/lib/wine/wineserver
cleanup() {
    limit 30 "ending the prefix's Wine server" "$wineserver" -k 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
run() { VELMORA_WINE_LIMIT=${limit_seconds:-120} "$project/scripts/wine-run.sh" "$@"; }
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Without Wine's display adapters, which its driver writes under a new id at the session's
# first window.
keys() {
    local root file
    for root in HKEY_LOCAL_MACHINE HKEY_CURRENT_USER; do
        file=$scratch/$root.reg
        rm -f "$file"
        run regedit.exe /E "$(windows_path "$file")" "$root" >/dev/null ||
            fail "regedit could not export $root"
        [ -s "$file" ] || fail "regedit wrote no export of $root"
        iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r' | grep '^\[' |
            grep -v -i -e '^\[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Video\\' \
                -e '^\[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\VIDEO\]' || true
    done | sort -u
}

# The prefix made, and Wine's own first-start keys written, before the count.
run cmd.exe /c exit >/dev/null || fail "Wine does not start here"
# A game only the registry names: found, it shows the read-only look reads.
game="$WINEPREFIX/drive_c/Games/Vice City"
mkdir -p "$game/data" && cp "$fixture" "$game/data/default.ide" || fail "no game could be laid out"
run reg.exe add 'HKLM\Software\Wow6432Node\Rockstar Games\Grand Theft Auto Vice City' \
    /v Path /t REG_SZ /d 'C:\Games\Vice City' /f >/dev/null || fail "reg add refused the game's key"
keys >"$scratch/before" || exit 1
[ "$(wc -l <"$scratch/before")" -gt 100 ] || fail "the export lists only $(wc -l <"$scratch/before") keys"

# Until its time is up: it reads the language and looks for the game at its start.
QT_QPA_PLATFORM=offscreen limit_seconds=20 run "$window" >"$scratch/window.log" 2>&1
status=$?
[ "$status" -eq 124 ] || fail "the window ended by itself ($status): $(cat "$scratch/window.log")"

run "$cli" status >"$scratch/cli.log" 2>&1 || fail "velmora-cli status: $(cat "$scratch/cli.log")"
grep -q 'Games.Vice City' "$scratch/cli.log" || fail "the registry's game not found: $(cat "$scratch/cli.log")"
run "$cli" add all >"$scratch/cli.log" 2>&1 || fail "velmora-cli add all: $(cat "$scratch/cli.log")"
cmp -s "$fixture" "$game/data/default.ide" && fail "the Add changed nothing"
run "$cli" restore >"$scratch/cli.log" 2>&1 || fail "velmora-cli restore: $(cat "$scratch/cli.log")"
cmp -s "$fixture" "$game/data/default.ide" || fail "the restore did not bring the file back"

keys >"$scratch/after" || exit 1
new=$(comm -13 "$scratch/before" "$scratch/after")
[ -z "$new" ] || fail "keys made: $new"
echo "no key was made: $(wc -l <"$scratch/after") keys before and after"

# A chosen language is read by the same read-only look: the command line speaks English.
cyrillic() { LC_ALL=C grep -q $'[\xd0\xd1]' "$1"; }
cyrillic "$scratch/cli.log" || fail "the Russian report has no Russian: $(cat "$scratch/cli.log")"
run reg.exe add 'HKCU\Software\Velmora\Velmora' /v language /t REG_SZ /d en /f >/dev/null ||
    fail "reg add refused the language"
run "$cli" status >"$scratch/cli.log" 2>&1 || fail "velmora-cli status: $(cat "$scratch/cli.log")"
! cyrillic "$scratch/cli.log" || fail "the saved English was not read: $(cat "$scratch/cli.log")"
echo "the saved language is read"
