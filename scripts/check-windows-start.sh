#!/usr/bin/env bash
# Tries the Windows setup, removal and zip as a player would, under Wine in a throwaway
# prefix on an X display of our own: around a running Velmora, over an older copy, in
# both display languages, onto a dead FUSE drive. A window counts only for the process
# started for it; every Wine and X step is time-limited. Screenshots in
# build/windows/start-*.png; run scripts/package-windows.sh first (VELMORA_WINDOWS_BUILD).
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/limit.sh
. scripts/lib/limit.sh

scripts/deps.sh wine64 xvfb xdotool unzip imagemagick procps python3-fusepy fuse3

out=$PWD/${VELMORA_WINDOWS_BUILD:-build/windows}
installers=("$out"/velmora-*-windows-x64-setup.exe)
zips=("$out"/velmora-*-windows-x64.zip)
if [ ${#installers[@]} -ne 1 ] || [ ${#zips[@]} -ne 1 ]; then
    echo "need one installer and one zip in $out: run scripts/package-windows.sh" >&2
    exit 1
fi
installer=${installers[0]}
zip=${zips[0]}
version=${installer##*/velmora-}
version=${version%-windows-x64-setup.exe}

# Wine reads command-line names in the locale's character set; every Debian has C.UTF-8.
wine=(env LC_ALL=C.UTF-8 /usr/lib/wine/wine64)
# Russian buttons, as on a player's Windows; without the locale Wine reads only ASCII
# names, so only for setup started by hand.
russian_wine=(env LC_ALL=ru_RU.UTF-8 /usr/lib/wine/wine64)
wineserver=/usr/lib/wine/wineserver
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
xvfb=""
fs=""
cleanup() {
    # The dead drive's driver woken and its mount gone first: nothing may
    # sleep on it, rm neither.
    if [ -n "$fs" ]; then
        kill -CONT "$fs" 2>/dev/null || true
        umount -l "$scratch/dead" 2>/dev/null || true
        kill "$fs" 2>/dev/null || true
    fi
    limit 30 "ending the Wine server" "$wineserver" -k 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# shellcheck source=scripts/lib/xvfb.sh
. scripts/lib/xvfb.sh
start_xvfb "$scratch"

limit 300 "making the Wine prefix" "${wine[@]}" wineboot --init </dev/null >/dev/null 2>&1
limit 300 "the Wine prefix settling" "$wineserver" -w
# X's helpers, each with a limit too.
xdo() { limit 30 "xdotool $*" xdotool "$@"; }
# Until a process of this shell has ended; reaped by the caller after.
ended() { while ps -o stat= -p "$1" | grep -qv '^Z'; do sleep 0.2; done; }

fail() { echo "FAILED: $*" >&2; exit 1; }
unix_path() { local path=${1#C:\\}; printf '%s/drive_c/%s' "$WINEPREFIX" "${path//\\//}"; }
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# What the program is made of: the zip's files, and the uninstaller.
mapfile -t program < <(unzip -Z1 "$zip" | sed -n 's|^[^/]*/||; /[^/]$/p')
[ ${#program[@]} -gt 5 ] || fail "the zip lists only ${#program[@]} files"
program+=(Uninstall.exe)
start_menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Velmora.lnk
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\velmora'
# A value of that entry as regedit writes it: "text" or dword:hex.
registry_value() {
    rm -f "$scratch/entry.reg"
    limit 60 "reg export $key" "${wine[@]}" reg export "$key" "$(windows_path "$scratch/entry.reg")" /y \
        </dev/null >/dev/null 2>&1 || return 0
    iconv -f UTF-16 -t UTF-8 "$scratch/entry.reg" | tr -d '\r' | sed -n "s/^\"$1\"=//p"
}
registry_text() { registry_value "$1" | sed 's/^"\(.*\)"$/\1/; s/\\\\/\\/g'; }

# How many entries of Windows' list of programs are named Velmora.
velmora_entries() {
    rm -f "$scratch/list.reg"
    limit 60 "reg export of the list of programs" "${wine[@]}" reg export "${key%\\*}" \
        "$(windows_path "$scratch/list.reg")" /y </dev/null >/dev/null 2>&1 || { echo 0; return; }
    iconv -f UTF-16 -t UTF-8 "$scratch/list.reg" | tr -d '\r' | grep -cx '"DisplayName"="Velmora"' || true
}

# Every file, the Start-menu entry and the entry in Windows' list of
# programs, pointing at the folder.
expect_whole() {
    local folder=$1 dir file
    dir=$(unix_path "$folder")
    for file in "${program[@]}"; do
        [ -f "$dir/$file" ] || fail "$2: $folder\\$file is missing"
    done
    [ -f "$start_menu" ] || fail "$2: the Start-menu entry is missing"
    [ "$(registry_text InstallLocation)" = "$folder" ] || fail "$2: Windows' list of programs does not point at $folder"
    echo "$2: the program is whole in $folder"
}

expect_gone() {
    local folder=$1
    [ ! -e "$(unix_path "$folder")" ] || fail "$2: $folder is left: $(ls -R "$(unix_path "$folder")")"
    [ ! -e "$start_menu" ] || fail "$2: the Start-menu entry is left"
    ! limit 60 "reg query $key" "${wine[@]}" reg query "$key" </dev/null >/dev/null 2>&1 || fail "$2: the entry in Windows' list of programs is left"
    echo "$2: the program is wholly gone from $folder"
}

# Setup with its arguments; checks its exit code, 0 or "non-zero".
setup() {
    local expected=$1 status=0
    shift
    limit 300 "setup $*" "${wine[@]}" "$installer" "$@" </dev/null >/dev/null 2>&1 || status=$?
    check_status "setup $*" "$expected" "$status"
}

check_status() {
    if [ "$2" = non-zero ] && [ "$3" -ne 0 ]; then
        echo "$1: exit code $3, as it must be"
    elif [ "$3" = 124 ]; then
        fail "$1: did not end within its time limit"
    elif [ "$2" != "$3" ]; then
        fail "$1: exit code $3, expected $2"
    fi
}

# As Windows' list starts it: it hands over to a copy of itself ("_?=FOLDER" last) and
# returns at once, so the copy of this prefix is waited for.
uninstall_from_the_list() {
    local folder=$1 pid handed_over
    limit 300 "$folder\\Uninstall.exe /S" "${wine[@]}" "$(unix_path "$folder")/Uninstall.exe" /S \
        </dev/null >/dev/null 2>&1 || fail "$folder\\Uninstall.exe /S failed or hung"
    for _ in $(seq 60); do
        handed_over=""
        for pid in $(pgrep -f '_\?=' || true); do
            grep -qxzF "WINEPREFIX=$WINEPREFIX" "/proc/$pid/environ" 2>/dev/null && handed_over=$pid
        done
        [ -z "$handed_over" ] && return 0
        sleep 1
    done
    limit_report "the uninstaller's copy of itself, from $folder" "$handed_over"
    fail "the uninstaller's copy of itself is still running after a minute"
}

# That copy made by hand, as installers do to learn its exit code: through cmd, as Wine
# would quote a "_?=FOLDER" with a space.
uninstall_with_exit_code() {
    local folder=$1 expected=$2 status=0
    mkdir -p "$scratch/uninstaller"
    cp "$(unix_path "$folder")/Uninstall.exe" "$scratch/uninstaller/Un.exe"
    limit 300 "the uninstaller's copy, /S _?=$folder" \
        "${wine[@]}" cmd /c "$(windows_path "$scratch/uninstaller/Un.exe") /S _?=$folder" \
        </dev/null >/dev/null 2>&1 || status=$?
    check_status "the uninstaller's copy, /S" "$expected" "$status"
}

# Sets velmora to the pid of a program whose window showed (no DLL or plugin missing);
# wine64 turns into the program's process, so its windows carry this pid as _NET_WM_PID.
start_velmora() {
    local exe=$1 name=$2 window=""
    "${wine[@]}" "$exe" </dev/null >"$scratch/$name.log" 2>&1 &
    velmora=$!
    for _ in $(seq 60); do
        window=$(xdo search --all --onlyvisible --pid "$velmora" --name '^Velmora$' 2>/dev/null | head -n 1) &&
            [ -n "$window" ] && break
        kill -0 "$velmora" 2>/dev/null || break
        sleep 1
    done
    if [ -z "$window" ]; then
        echo "$name: no window titled Velmora of process $velmora appeared" >&2
        kill -0 "$velmora" 2>/dev/null && limit_report "$name: Velmora's start" "$velmora"
        cat "$scratch/$name.log" >&2
        fail "$name: Velmora did not start"
    fi
    sleep 2
    limit 60 "a screenshot of $name" import -window root "$out/start-$name.png"
    echo "$name: window $window of process $velmora titled Velmora is shown" \
        "(screenshot ${out#"$PWD"/}/start-$name.png)"
}

# As the player closes it: taskkill without /f asks its windows to close.
close_velmora() {
    limit 60 "taskkill /im velmora.exe" "${wine[@]}" taskkill /im velmora.exe </dev/null >/dev/null 2>&1 || true
    # A minute: on a loaded machine Wine itself is slow to end a process.
    for _ in $(seq 60); do
        case $(ps -o stat= -p "$velmora" 2>/dev/null) in "" | Z*) break ;; esac
        sleep 1
    done
    case $(ps -o stat= -p "$velmora" 2>/dev/null) in
    "" | Z*) wait "$velmora" || true ;;
    *)
        limit_report "closing Velmora" "$velmora"
        fail "Velmora did not close"
        ;;
    esac
}

program_files='C:\Program Files\Velmora'
chosen='C:\Игры\Velmora'

echo "== setup, silently: ${installer##*/} /S"
setup 0 /S
expect_whole "$program_files" "setup"
size=$((16#$(registry_value EstimatedSize | sed 's/^dword://')))
actual=$(du -s --apparent-size --block-size=1K "$(unix_path "$program_files")" | cut -f1)
if [ "$size" -lt $((actual * 95 / 100)) ] || [ "$size" -gt $((actual * 105 / 100)) ]; then
    fail "Windows is told $size KiB, the folder holds $actual KiB"
fi
echo "setup: Windows' list of programs shows $size KiB"
# Its version resource, which Explorer and Windows' rights prompt show, holds
# its description in UTF-16.
in_utf16() {
    LC_ALL=C grep -qaP "$(printf '%s' "$1" | iconv -t UTF-16LE | od -An -tx1 | tr -d ' \n' | sed 's/../\\x&/g')" "$2"
}
uninstaller=$(unix_path "$program_files")/Uninstall.exe
if ! in_utf16 "Удаление Velmora $version" "$uninstaller" || in_utf16 "Установка Velmora" "$uninstaller"; then
    fail "the uninstaller does not describe itself as \"Удаление Velmora $version\""
fi
echo "setup: the uninstaller describes itself as \"Удаление Velmora $version\""
start_velmora "$(unix_path "$program_files")/velmora.exe" installed

echo "== while Velmora runs"
# Setup started by hand asks first, before any page, in a small box titled in Windows'
# display language; it is then ended, having changed nothing.
asks_to_close() {
    local language=$1 title=$2 prompt box=""
    if [ "$language" = Russian ]; then
        "${russian_wine[@]}" "$installer" </dev/null >/dev/null 2>&1 &
    else
        "${wine[@]}" "$installer" </dev/null >/dev/null 2>&1 &
    fi
    prompt=$!
    for _ in $(seq 30); do
        # By its Latin part: xdotool matches names as X's older property
        # spells them, Cyrillic not as UTF-8.
        box=$(xdo search --all --onlyvisible --pid "$prompt" --name "Velmora $version" 2>/dev/null |
            head -n 1) && [ -n "$box" ] && break
        sleep 1
    done
    if [ -z "$box" ]; then
        limit_report "setup started by hand, in $language" "$prompt"
        for box in $(xdo search --all --onlyvisible --pid "$prompt" --name . 2>/dev/null); do
            echo "it shows \"$(xdo getwindowname "$box")\"" >&2
        done
        fail "setup started by hand in $language showed nothing while Velmora runs"
    fi
    [ "$(xdo getwindowname "$box")" = "$title" ] ||
        fail "setup started by hand in $language is titled \"$(xdo getwindowname "$box")\", not \"$title\""
    eval "$(xdo getwindowgeometry --shell "$box")"
    [ "$HEIGHT" -lt 200 ] || fail "setup started by hand in $language showed a window of ${WIDTH}x$HEIGHT, not its question"
    sleep 1
    limit 60 "a screenshot of setup's question" import -window root "$out/start-prompt-$language.png"
    echo "setup started by hand in $language: asks to close Velmora under the title \"$title\"" \
        "(screenshot ${out#"$PWD"/}/start-prompt-$language.png)"
    kill "$prompt"
    limit 30 "setup started by hand, ending" ended "$prompt" || fail "setup started by hand did not end"
    wait "$prompt" || true
}
asks_to_close Russian "Установка Velmora $version"
asks_to_close English "Velmora $version Setup"
setup non-zero /S
expect_whole "$program_files" "setup"
uninstall_from_the_list "$program_files"
expect_whole "$program_files" "the uninstaller from Windows' list"
uninstall_with_exit_code "$program_files" non-zero
expect_whole "$program_files" "the uninstaller's copy"
close_velmora

echo "== while a Velmora without the mutex runs (an older one)"
# Wine's Notepad as velmora.exe: held open as Windows does, and no mutex.
installed=$(unix_path "$program_files")
notepad=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/notepad.exe
[ -f "$notepad" ] || fail "no $notepad in this Wine"
cp "$installed/velmora.exe" "$scratch/velmora.exe"
cp "$notepad" "$installed/velmora.exe"
"${wine[@]}" "$installed/velmora.exe" </dev/null >/dev/null 2>&1 &
older=$!
for _ in $(seq 30); do
    xdo search --all --onlyvisible --pid "$older" --name . >/dev/null 2>&1 && break
    sleep 1
done
setup non-zero /S
expect_whole "$program_files" "setup"
uninstall_with_exit_code "$program_files" non-zero
expect_whole "$program_files" "the uninstaller's copy"
# The old copy's uninstaller refuses, so setup elsewhere installs nothing.
setup non-zero /S "/D=$chosen"
expect_whole "$program_files" "setup into $chosen"
[ ! -e "$(unix_path "$chosen")" ] || fail "setup into $chosen wrote there while the old copy stays"
limit 60 "taskkill /f /im velmora.exe" "${wine[@]}" taskkill /f /im velmora.exe </dev/null >/dev/null 2>&1 || true
limit 30 "the older Velmora, ending" ended "$older" || fail "the older Velmora did not end"
wait "$older" || true
cp "$scratch/velmora.exe" "$installed/velmora.exe"

echo "== Velmora closed"
setup 0 /S
expect_whole "$program_files" "setup"
uninstall_from_the_list "$program_files"
expect_gone "$program_files" "the uninstaller from Windows' list"

echo "== a reinstall into a folder of the player's choice, over the copy in Program Files"
setup 0 /S
expect_whole "$program_files" "setup"
setup 0 /S "/D=$chosen"
expect_whole "$chosen" "setup into $chosen"
# The old copy went through its own uninstaller, its entry in Windows' list with it.
[ ! -e "$(unix_path "$program_files")" ] ||
    fail "setup into $chosen left $program_files: $(ls -R "$(unix_path "$program_files")")"
entries=$(velmora_entries)
[ "$entries" = 1 ] || fail "setup into $chosen: Windows' list of programs holds $entries entries of Velmora"
echo "setup into $chosen: $program_files is gone, one entry in Windows' list of programs"
setup 0 /S
expect_whole "$chosen" "setup again, no folder given"
[ ! -e "$(unix_path "$program_files")" ] || fail "setup again went to $program_files"
uninstall_with_exit_code "$chosen" 0
expect_gone "$chosen" "the uninstaller's copy"

echo "== from the zip"
unzip -q "$zip" -d "$scratch/zip"
zip_exe=("$scratch"/zip/*/velmora.exe)
start_velmora "${zip_exe[0]}" zip
# Its mutex tells setup that a Velmora runs, wherever it was started from.
setup non-zero /S
expect_gone "$program_files" "setup while Velmora from the zip runs"
close_velmora
echo "== setup into a folder on a dead drive"
# A dead mount leaves NSIS under Wine asleep: setup onto a stopped FUSE driver's drive
# must fail within its limit, naming the call it waits in.
dead_drive() {
    [ "$(id -u)" = 0 ] || { echo "skipped: mounting a FUSE drive needs root"; return; }
    [ -e /dev/fuse ] || { echo "skipped: no /dev/fuse here"; return; }
    mkdir "$scratch/source" "$scratch/dead"
    /usr/bin/python3 tests/support/slowfs.py "$scratch/source" "$scratch/dead" 0 2>"$scratch/fs.log" &
    fs=$!
    for _ in $(seq 100); do
        mountpoint -q "$scratch/dead" && break
        sleep 0.1
    done
    mountpoint -q "$scratch/dead" || { echo "skipped: slowfs.py did not mount: $(cat "$scratch/fs.log")"; return; }
    kill -STOP "$fs"
    local status=0 started=$SECONDS
    (
        exec 2>"$scratch/dead.log"
        unset limit_out
        . scripts/lib/limit.sh
        limit 30 "setup /S into the dead drive" "${wine[@]}" "$installer" /S "/D=$(windows_path "$scratch/dead")\Velmora" \
            </dev/null >/dev/null 2>&1
    ) || status=$?
    kill -CONT "$fs"
    umount -l "$scratch/dead"
    kill "$fs" 2>/dev/null || true
    wait "$fs" || true
    fs=""
    cat "$scratch/dead.log"
    [ "$status" = 124 ] || fail "setup into the dead drive: exit code $status, not its time limit's 124"
    [ $((SECONDS - started)) -le 60 ] || fail "setup into the dead drive took $((SECONDS - started)) s for a limit of 30"
    grep -q '^TIMED OUT: "setup /S into the dead drive" was still running after 30 s' "$scratch/dead.log" ||
        fail "setup into the dead drive: the step is not named"
    grep -qF " of $WINEPREFIX/dosdevices/z:$scratch/dead" "$scratch/dead.log" ||
        fail "setup into the dead drive: no process is said to wait on the drive"
    echo "setup into the dead drive: ended after its limit, saying which step and what it waits on"
}
dead_drive

echo "== the Windows release installs, starts, refuses to touch a running Velmora and uninstalls"
