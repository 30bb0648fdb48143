#!/usr/bin/env bash
# Tries the Linux downloads as players and packagers would, in clean Debian 11, 12 and 13
# systems with only a desktop's libraries, on Xvfb or a headless Weston: the .tar.gz's
# glibc needs, its libraries against Steam's LD_LIBRARY_PATH, an Add from its window, its
# start's messages, the menu entry and AT-SPI; the .deb's lintian, install and Add. Every
# step is time-limited. Run scripts/package-linux.sh first (VELMORA_WINDOWS_BUILD as there).
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/limit.sh
. scripts/lib/limit.sh
# shellcheck source=scripts/lib/debian-systems.sh
. scripts/lib/debian-systems.sh

scripts/deps.sh debootstrap xvfb xdotool imagemagick util-linux weston binutils desktop-file-utils \
    appstream python3

out=$(realpath -m "${VELMORA_WINDOWS_BUILD:-build/windows}")
tars=("$out"/velmora-*-linux-x86_64.tar.gz)
debs=("$out"/velmora_*_amd64.deb)
if [ ${#tars[@]} -ne 1 ] || [ ${#debs[@]} -ne 1 ]; then
    echo "need one .tar.gz and one .deb in $out: run scripts/package-linux.sh" >&2
    exit 1
fi
fail() { echo "FAILED: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "debootstrap, chroot and the mounts need root"

scratch=$(mktemp -d)
xvfb=""
weston=""
pids=()
noexec_mounts=()
cleanup() {
    for mounted in "${noexec_mounts[@]}"; do umount "$mounted" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    [ -z "$weston" ] || kill "$weston" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

echo "== the .tar.gz: the versions of glibc, libstdc++ and the C++ ABI its ELF files need"
mkdir "$scratch/unpacked"
tar -C "$scratch/unpacked" -xzf "${tars[0]}"
elves=0
: >"$scratch/versions"
while IFS= read -r -d '' file; do
    head -c 4 "$file" | grep -q ELF || continue
    elves=$((elves + 1))
    objdump -T "$file" | awk -v file="${file#"$scratch/unpacked/"}" '
        $0 ~ /\*UND\*/ { for (i = 1; i <= NF; i++) if ($i ~ /^\(?(GLIBC|GLIBCXX|CXXABI)_[0-9.]+\)?$/) {
            v = $i; gsub(/[()]/, "", v); print v, file } }' >>"$scratch/versions"
done < <(find "$scratch/unpacked" -type f -print0)
[ "$elves" -gt 0 ] || fail "no ELF files in ${tars[0]}"
# Past its limit when it sorts after it as a version (sort -V).
too_new=$(awk '{ print $1 }' "$scratch/versions" | sort -u | while read -r need; do
    family=${need%_*}
    case $family in GLIBC) limit=GLIBC_2.31 ;; GLIBCXX) limit=GLIBCXX_3.4.28 ;; CXXABI) limit=CXXABI_1.3.12 ;; esac
    [ "$(printf '%s\n%s\n' "$need" "$limit" | sort -V | tail -n 1)" = "$limit" ] || echo "$need"
done)
if [ -n "$too_new" ]; then
    for need in $too_new; do grep "^$need " "$scratch/versions" | sort -u | head -n 5 >&2; done
    fail "ELF files need versions past GLIBC_2.31, GLIBCXX_3.4.28, CXXABI_1.3.12: $too_new"
fi
for family in GLIBC GLIBCXX CXXABI; do
    printf '%s ' "$(awk '{ print $1 }' "$scratch/versions" | grep "^${family}_" | sort -V | tail -n 1)"
done
echo "are the newest that any of its $elves ELF files needs"

echo "== the desktop entries and the AppStream metainfo"
mkdir "$scratch/debfiles"
dpkg-deb -x "${debs[0]}" "$scratch/debfiles"
unpacked_name=$(basename "${tars[0]}" .tar.gz)
desktop-file-validate "$scratch/debfiles/usr/share/applications/velmora.desktop" ||
    fail "the .deb's desktop entry"
desktop-file-validate "$scratch/unpacked/$unpacked_name/velmora.desktop" || fail "the folder's desktop entry"
metainfo=("$scratch"/debfiles/usr/share/metainfo/*.metainfo.xml)
[ ${#metainfo[@]} -eq 1 ] || fail "the .deb holds no AppStream metainfo"
appstreamcli validate --no-net "${metainfo[0]}" || fail "appstreamcli validate ${metainfo[0]##*/}"
readelf -d "$scratch/debfiles/usr/bin/velmora" | grep -q 'R.*PATH' && fail "the .deb's velmora has an RPATH or RUNPATH"
readelf -d "$scratch/debfiles/usr/bin/velmora" | grep -q 'FLAGS.*NOW' || fail "the .deb's velmora is not linked with -z now"
echo "the desktop entries and the metainfo are valid; the .deb's program has no RPATH and binds now"

# shellcheck source=scripts/lib/xvfb.sh
. scripts/lib/xvfb.sh
start_xvfb "$scratch"
display=$DISPLAY
# A Wayland compositor with no screen, its socket's folder bound into each system.
mkdir -m 700 "$scratch/wayland"
XDG_RUNTIME_DIR=$scratch/wayland weston --backend=headless-backend.so --socket=wayland-velmora \
    --idle-time=0 >"$scratch/weston.log" 2>&1 &
weston=$!
for _ in $(seq 100); do
    [ -S "$scratch/wayland/wayland-velmora" ] && break
    sleep 0.1
done
if [ ! -S "$scratch/wayland/wayland-velmora" ]; then
    cat "$scratch/weston.log" >&2
    limit_report "Weston's start" "$weston"
    fail "Weston did not start within 10 s"
fi

# A command in a system, with the X socket and the Wayland folder (as /run/wayland) bound in.
in_system() {
    local root=$1
    shift
    run_in_root "$root" -b /tmp/.X11-unix:/tmp/.X11-unix -b "$scratch/wayland:/run/wayland" "$@"
}
limited_in_system() {
    local limit=$1 name=$2
    shift 2
    step_limit "$limit" "$name" bash -c '. "$0"; run_in_root "$@"' scripts/lib/debian-systems.sh "$1" \
        -b /tmp/.X11-unix:/tmp/.X11-unix -b "$scratch/wayland:/run/wayland" "${@:2}"
}

# A clean system of a suite, with these packages added from the mirror.
new_system() {
    local root=$scratch/$1 suite=$2
    shift 2
    echo "-- a clean $suite with: $*"
    debian_unpack "$suite" "$root"
    apt_in_root "$root" 600 "apt-get update in $root" update >"$root.apt.log" 2>&1 &&
        { [ $# -eq 0 ] || apt_in_root "$root" 900 "apt-get install in $root" install -y \
            --no-install-recommends "$@" >>"$root.apt.log" 2>&1; } ||
        { tail -n 30 "$root.apt.log" >&2; fail "apt-get in $root"; }
}

# A Steam Deck's home, the game on an SD card that libraryfolders.vdf lists; laid anew
# each time.
sd_card='/run/media/deck/SD карта'
game_file="$sd_card/steamapps/common/Grand Theft Auto Vice City/data/default.ide"
lay_home() {
    local root=$1
    rm -rf "$root/run/media/deck"
    mkdir -p "$root/home/deck/.local/share/Steam/steamapps" "$(dirname "$root$game_file")"
    cp tests/data/default.ide "$root$game_file"
    printf '"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"/home/deck/.local/share/Steam"\n\t}\n\t"1"\n\t{\n\t\t"path"\t\t"%s"\n\t\t"apps"\n\t\t{\n\t\t\t"12110"\t\t"2090000000"\n\t\t}\n\t}\n}\n' \
        "$sd_card" >"$root/home/deck/.local/share/Steam/steamapps/libraryfolders.vdf"
    printf '"AppState"\n{\n\t"appid"\t\t"12110"\n\t"installdir"\t\t"Grand Theft Auto Vice City"\n}\n' \
        >"$root$sd_card/steamapps/appmanifest_12110.acf"
}

# Adds the limousine from the keyboard as a player would on X11; screenshot in
# build/windows/linux-NAME.png. start_and_add NAME ROOT [VAR=VALUE...] PROGRAM [ARGUMENT...]
start_and_add() {
    local name=$1 root=$2 pid window=""
    shift 2
    local file=$root$game_file
    lay_home "$root"
    in_system "$root" HOME=/home/deck USER=deck LANG=C.UTF-8 DISPLAY="$display" XDG_SESSION_TYPE=x11 \
        /usr/bin/env "$@" >"$scratch/$name.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    for _ in $(seq 60); do
        window=$(timeout 10 xdotool search --all --onlyvisible --pid "$pid" --name '^Velmora$' 2>/dev/null |
            head -n 1) && [ -n "$window" ] && break
        [ "$(proc_state "$pid" || echo Z)" != Z ] || break
        sleep 1
    done
    if [ -z "$window" ]; then
        cat "$scratch/$name.log" >&2
        [ "$(proc_state "$pid" || echo Z)" = Z ] || limit_report "$name: Velmora's start on X11" "$pid"
        fail "$name: Velmora did not show its window within 60 s"
    fi
    echo "$name: window $window of process $pid titled Velmora is shown"
    # The path box is filled by a search off the window's thread.
    sleep 2
    step_limit 30 "$name: xdotool" xdotool windowfocus --sync "$window" key --delay 200 Tab Tab space Tab space ||
        fail "$name: xdotool could not type into the window"
    for _ in $(seq 30); do
        grep -q '^139, *stretch,.*richfamily' "$file" 2>/dev/null && break
        sleep 1
    done
    sleep 1
    timeout 30 import -window root "$out/linux-$name.png" || true
    if ! grep -q '^139, *stretch,.*richfamily' "$file"; then
        cat "$scratch/$name.log" >&2
        limit_report "$name: the Add" "$pid"
        fail "$name: the limousine was not added within 30 s (screenshot ${out#"$PWD"/}/linux-$name.png)"
    fi
    cmp -s tests/data/default.ide "$file.velmora.bak" || fail "$name: no copy of the file as it was beside it"
    [ "$(diff tests/data/default.ide "$file" | grep -c '^>')" -eq 1 ] || fail "$name: more than one line changed"
    echo "$name: the game on the SD card was found and the limousine added" \
        "(screenshot ${out#"$PWD"/}/linux-$name.png)"
    kill "$pid"
    wait "$pid" || true
}

# On Wayland alone the window counts by its xdg-shell title, which only a loaded shell
# integration can give.
start_on_wayland() {
    local name=$1 root=$2 pid
    shift 2
    lay_home "$root"
    in_system "$root" HOME=/home/deck USER=deck LANG=C.UTF-8 XDG_RUNTIME_DIR=/run/wayland \
        XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-velmora WAYLAND_DEBUG=client \
        /usr/bin/env "$@" >"$scratch/$name.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    for _ in $(seq 60); do
        grep -q 'xdg_toplevel[@#][0-9]*\.set_title("Velmora")' "$scratch/$name.log" && break
        [ "$(proc_state "$pid" || echo Z)" != Z ] || break
        sleep 1
    done
    if ! grep -q 'xdg_toplevel[@#][0-9]*\.set_title("Velmora")' "$scratch/$name.log"; then
        grep -v '^\[' "$scratch/$name.log" >&2
        [ "$(proc_state "$pid" || echo Z)" = Z ] || limit_report "$name: Velmora's start on Wayland" "$pid"
        fail "$name: on Wayland alone, no window titled Velmora within 60 s"
    fi
    echo "$name: on Wayland alone, process $pid opened its window titled Velmora through xdg-shell"
    kill "$pid"
    wait "$pid" || true
}

desktop_packages=(libx11-6 libx11-xcb1 libxcb1 libgl1 libegl1 libwayland-client0 libwayland-cursor0
    libwayland-egl1 libfontconfig1 libfreetype6 libharfbuzz0b libdbus-1-3 fonts-dejavu-core xkb-data)
folder='/opt/Мои игры'
bundle=$folder/$unpacked_name
decoys=/opt/steam-runtime/lib

# Look-alikes of its libraries where LD_LIBRARY_PATH points, cut short so one loaded fails.
unpack_tarball() {
    local root=$1 lib
    mkdir -p "$root$folder" "$root$decoys"
    tar -C "$root$folder" -xzf "${tars[0]}"
    for lib in "$root$bundle"/usr/lib/*; do head -c 4096 "$lib" >"$root$decoys/${lib##*/}"; done
}

# ldd on every ELF of the folder: every library found, none through LD_LIBRARY_PATH.
ldd_check() {
    local name=$1 root=$2
    limited_in_system 300 "$name: ldd on every ELF" "$root" LD_LIBRARY_PATH="$decoys" \
        /usr/bin/find "$bundle" -type f -exec /bin/sh -c '
        for file; do
            head -c 4 "$file" | grep -q ELF || continue
            found=$(ldd "$file" 2>&1)
            if missing=$(echo "$found" | grep "not found"); then
                echo "missing $file: $missing"
            elif outside=$(echo "$found" | grep -e "=> $0/" -e "error while loading" -e "too short"); then
                echo "outside $file: $outside"
            else
                echo "found $file"
            fi
        done' "$decoys" {} + >"$scratch/$name.ldd.log" 2>&1 ||
        { cat "$scratch/$name.ldd.log" >&2; fail "$name: ldd in the system"; }
    grep '^missing' "$scratch/$name.ldd.log" >&2 && fail "$name: a library is missing from the folder"
    grep '^outside' "$scratch/$name.ldd.log" >&2 && fail "$name: LD_LIBRARY_PATH comes before the folder's own libraries"
    grep -q '^found' "$scratch/$name.ldd.log" || { cat "$scratch/$name.ldd.log" >&2; fail "$name: ldd saw no ELF"; }
    echo "$name: every library of the folder's $(grep -c '^found' "$scratch/$name.ldd.log") ELF files is found, none through LD_LIBRARY_PATH"
}

# The start's exit 1 and words (both languages, stderr and start.log) for each piece a
# player can lack, and a good log after a good start. start_says NAME ROOT
start_says() {
    local name=$1 root=$2 status log
    log=$root/home/deck/.cache/velmora/start.log
    said() {
        local case=$1 words=$2
        shift 2
        set +e
        limited_in_system 60 "$name: $case" "$root" HOME=/home/deck LANG=C.UTF-8 "$@" ${start:-"$bundle/velmora"} \
            >/dev/null 2>"$scratch/$name.says"
        status=$?
        set -e
        [ "$status" -eq 1 ] || { cat "$scratch/$name.says" >&2; fail "$name: $case ended with $status, not 1"; }
        grep -qF "$words" "$scratch/$name.says" && grep -q '^Velmora cannot start' "$scratch/$name.says" ||
            { cat "$scratch/$name.says" >&2; fail "$name: $case: the start's words"; }
        cmp -s "$scratch/$name.says" "$log" || fail "$name: $case: start.log is not what stderr said"
    }
    said "no display" "Velmora не может запуститься: нет экрана (ни X11, ни Wayland)"
    mv "$root/usr/share/fonts" "$root/usr/share/fonts.away"
    said "no font" "Установите пакет fonts-dejavu-core (Debian и Ubuntu)" DISPLAY="$display"
    mv "$root/usr/share/fonts.away" "$root/usr/share/fonts"
    mv "$root/usr/share/X11/xkb" "$root/usr/share/X11/xkb.away"
    said "no xkb-data on Wayland" "Установите пакет xkb-data (Debian и Ubuntu)" \
        XDG_RUNTIME_DIR=/run/wayland WAYLAND_DISPLAY=wayland-velmora
    mv "$root/usr/share/X11/xkb.away" "$root/usr/share/X11/xkb"
    # Wayland's EGL, which the window's Wayland platform loads to draw.
    egl=$root/usr/lib/x86_64-linux-gnu/libwayland-egl.so.1
    mv "$egl" "$egl.away"
    said "no libwayland-egl on Wayland" "Установите: в Debian и Ubuntu libwayland-egl1, в Fedora libwayland-egl." \
        XDG_RUNTIME_DIR=/run/wayland WAYLAND_DISPLAY=wayland-velmora
    mv "$egl.away" "$egl"
    # The folder on a drive mounted noexec, started as the README says.
    mkdir -p "$root/mnt/noexec"
    mount -t tmpfs -o noexec tmpfs "$root/mnt/noexec"
    noexec_mounts+=("$root/mnt/noexec")
    cp -a "$root$bundle" "$root/mnt/noexec/"
    start="/bin/sh /mnt/noexec/$unpacked_name/velmora" said "noexec" "смонтированном с noexec" DISPLAY="$display"
    umount "$root/mnt/noexec"
    start_and_add "$name-after" "$root" "$bundle/velmora"
    grep -q '^Velmora started' "$log" || fail "$name: a good start after them left start.log saying: $(cat "$log")"
    echo "$name: no display, no font, no xkb-data, no libwayland-egl and a noexec drive each said why; a good start then left a good start.log"
}

for suite in bullseye bookworm trixie; do
    echo "== the .tar.gz in a clean $suite with only what a desktop has"
    root=$scratch/tar-$suite
    new_system "tar-$suite" "$suite" "${desktop_packages[@]}"
    unpack_tarball "$root"
    for file in AppRun velmora velmora.desktop velmora.png usr/bin/qt.conf; do
        [ -e "$root$bundle/$file" ] || fail "the folder has no $file"
    done
    ldd_check "tar-$suite" "$root"
    # Every installed program has its start at the folder's top.
    for program in "$root$bundle"/usr/bin/*; do
        head -c 4 "$program" | grep -q ELF || continue
        [ -x "$root$bundle/${program##*/}" ] || fail "the folder has no start for usr/bin/${program##*/}"
    done
    if [ -e "$root$bundle/usr/bin/velmora-cli" ]; then
        version=$(limited_in_system 60 "tar-$suite: velmora-cli --version" "$root" HOME=/home/deck \
            LANG=C.UTF-8 LD_LIBRARY_PATH="$decoys" "$bundle/velmora-cli" --version 2>&1) ||
            fail "tar-$suite: velmora-cli --version: $version"
        [[ $version == *"$(echo "$unpacked_name" | cut -d- -f2)"* ]] ||
            fail "tar-$suite: velmora-cli --version says \"$version\""
        echo "tar-$suite: velmora-cli starts from the folder's top: $version"
    fi
    start_and_add "tar-$suite" "$root" LD_LIBRARY_PATH="$decoys" "$bundle/velmora"
    if [ "$suite" = trixie ]; then
        start_on_wayland "tar-$suite-wayland" "$root" LD_LIBRARY_PATH="$decoys" "$bundle/velmora"
    fi
    if [ "$suite" = bookworm ]; then
        echo "-- the menu entry"
        limited_in_system 60 "velmora --install-menu-entry" "$root" HOME=/home/deck \
            "$bundle/velmora" --install-menu-entry || fail "velmora --install-menu-entry"
        entry=$root/home/deck/.local/share/applications/velmora.desktop
        icon=$root/home/deck/.local/share/icons/hicolor/256x256/apps/velmora.png
        [ -f "$entry" ] && [ -f "$icon" ] || fail "--install-menu-entry wrote no entry or no icon"
        desktop-file-validate "$entry" || fail "the menu entry is not a valid desktop entry"
        grep -qxF "Icon=/home/deck/.local/share/icons/hicolor/256x256/apps/velmora.png" "$entry" ||
            fail "the menu entry's Icon is not the icon's absolute path: $(grep ^Icon= "$entry")"
        # The Exec line as a launcher reads it: the file's escapes, then the
        # quoting of its arguments.
        mapfile -t command < <(python3 - "$entry" <<'PY'
import sys
line = next(l for l in open(sys.argv[1], encoding="utf-8") if l.startswith("Exec="))[5:].rstrip("\n")
text, i = "", 0
while i < len(line):
    if line[i] == "\\" and i + 1 < len(line):
        text += {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(line[i + 1], "\\" + line[i + 1])
        i += 2
    else:
        text += line[i]
        i += 1
args, arg, quoted, i, started = [], "", False, 0, False
while i < len(text):
    c = text[i]
    if quoted and c == "\\" and i + 1 < len(text) and text[i + 1] in '"`$\\':
        arg += text[i + 1]; i += 2; continue
    if c == '"':
        quoted, started = not quoted, True
    elif c == " " and not quoted:
        if started: args.append(arg)
        arg, started = "", False
    else:
        arg += c; started = True
    i += 1
if started: args.append(arg)
print("\n".join(a.replace("%%", "%") for a in args))
PY
        )
        [ "${command[0]:-}" = sh ] && [ "${command[1]:-}" = "$bundle/velmora" ] ||
            fail "the menu entry's Exec line starts ${command[*]:-nothing}"
        start_and_add "menu-entry" "$root" "${command[@]}"
        limited_in_system 60 "velmora --remove-menu-entry" "$root" HOME=/home/deck \
            "$bundle/velmora" --remove-menu-entry || fail "velmora --remove-menu-entry"
        [ ! -e "$entry" ] && [ ! -e "$icon" ] || fail "--remove-menu-entry left the entry or the icon"
        echo "menu entry: written with its icon, its Exec line started Velmora, and removed"
    fi
    start_says "tar-$suite" "$root"
done

# With the screen reader's switch on (as Orca sets it), AT-SPI lists the window, its eight
# boxes and "Добавить" by name, and pressing them adds the limousine.
accessibility_check() {
    local name=tar-trixie-a11y root=$scratch/tar-trixie-a11y file runtime=/run/velmora-a11y started=$SECONDS
    echo "== the .tar.gz to a screen reader: its window through AT-SPI in a clean trixie"
    new_system "$name" trixie "${desktop_packages[@]}" dbus-daemon at-spi2-core python3-pyatspi
    unpack_tarball "$root"
    lay_home "$root"
    file=$root$game_file
    mkdir -m 700 "$root$runtime"
    cat >"$root/velmora-a11y.py" <<'PY'
import atexit, re, subprocess, sys, time
import pyatspi
from gi.repository import Gio, GLib

program, add_name, game_file, boxes = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]


def say(*words):
    print(*words, flush=True)


# The screen reader's switch, on the bus launcher that the session starts on demand.
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
              GLib.Variant("(ssv)", ("org.a11y.Status", "ScreenReaderEnabled", GLib.Variant("b", True))),
              None, Gio.DBusCallFlags.NONE, 20000, None)
velmora = subprocess.Popen([program])
# Whichever way this ends, no Velmora is left running in the system.
atexit.register(velmora.kill)


def walk(node, depth=0):
    if node is None or depth > 30:
        return
    yield node
    for i in range(node.childCount):
        yield from walk(node.getChildAtIndex(i), depth + 1)


def window():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == velmora.pid:
                return app
        except Exception:
            continue
    return None


def named(app, role, name):
    return [node for node in walk(app) if node.getRole() == role and node.name == name]


def act(node, *names):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in names:
            return action.doAction(i)
    raise SystemExit("no action %s on %r among %s" % (names, node.name,
                     [action.getName(i) for i in range(action.nActions)]))


app = None
deadline = time.monotonic() + 60
while time.monotonic() < deadline and velmora.poll() is None:
    try:
        app = window()
        if app is not None and named(app, pyatspi.ROLE_PUSH_BUTTON, add_name):
            break
    except Exception:
        pass
    time.sleep(1)
if app is None:
    raise SystemExit("the accessibility bus lists no application of process %d" % velmora.pid)
say("the accessibility bus lists %r of process %d" % (app.name, velmora.pid))
frames = [node.name for node in walk(app) if node.getRole() == pyatspi.ROLE_FRAME]
if "Velmora" not in frames:
    raise SystemExit("no window named Velmora, only %s" % frames)
found = [node.name for node in walk(app) if node.getRole() == pyatspi.ROLE_CHECK_BOX]
if sorted(found) != sorted(boxes):
    raise SystemExit("the boxes are %s, not %s" % (found, boxes))
say("its window Velmora, its %d boxes: %s" % (len(found), "; ".join(found)))
add = named(app, pyatspi.ROLE_PUSH_BUTTON, add_name)
if len(add) != 1:
    raise SystemExit("%d buttons named %s" % (len(add), add_name))
say("and its button %s" % add_name)

# The path box is filled by a search off the window's thread.
deadline = time.monotonic() + 30
while time.monotonic() < deadline:
    texts = [node.queryText() for node in walk(app) if node.getRole() == pyatspi.ROLE_ENTRY]
    if any("default.ide" in text.getText(0, -1) for text in texts):
        break
    time.sleep(0.5)
limousine = named(app, pyatspi.ROLE_CHECK_BOX, boxes[0])[0]
act(limousine, "toggle", "press", "click")
deadline = time.monotonic() + 10
while not limousine.getState().contains(pyatspi.STATE_CHECKED):
    if time.monotonic() > deadline:
        raise SystemExit("the limousine's box is not ticked after its action")
    time.sleep(0.2)
say("the limousine's box is ticked through AT-SPI")
act(add[0], "press", "click")
say("%s pressed through AT-SPI" % add_name)
deadline = time.monotonic() + 30
while not re.search(r"^139, *stretch,.*richfamily", open(game_file, encoding="latin-1").read(), re.M):
    if time.monotonic() > deadline:
        raise SystemExit("the game's file has no limousine in traffic 30 s after the Add")
    time.sleep(0.5)
PY
    # The boxes' names, the limousine's first.
    mapfile -t boxes < <(sed -n 's/^ *{QT_TRANSLATE_NOOP("VehicleTexts", "\([^"]*\)"),.*/\1/p' texts/vehicletexts.cpp)
    [ ${#boxes[@]} -eq 8 ] || fail "$name: texts/vehicletexts.cpp names ${#boxes[@]} boxes, not 8"
    limited_in_system 150 "$name: Velmora through AT-SPI" "$root" HOME=/home/deck USER=deck LANG=C.UTF-8 \
        DISPLAY="$display" XDG_SESSION_TYPE=x11 XDG_RUNTIME_DIR="$runtime" LD_LIBRARY_PATH="$decoys" \
        dbus-run-session -- python3 /velmora-a11y.py "$bundle/velmora" "Добавить" "$game_file" "${boxes[@]}" \
        >"$scratch/$name.log" 2>&1 || { cat "$scratch/$name.log" >&2; fail "$name: Velmora through AT-SPI"; }
    # What the check saw, without the buses' own chatter.
    grep -v -e '^dbus-daemon\[' -e '^SpiRegistry' "$scratch/$name.log" | sed 's/^/   /'
    grep -q '^139, *stretch,.*richfamily' "$file" || fail "$name: the limousine was not added through AT-SPI"
    cmp -s tests/data/default.ide "$file.velmora.bak" || fail "$name: no copy of the file as it was beside it"
    [ "$(diff tests/data/default.ide "$file" | grep -c '^>')" -eq 1 ] || fail "$name: more than one line changed"
    echo "$name: through AT-SPI alone, the limousine was added to the game's file ($((SECONDS - started)) s)"
}
accessibility_check

echo "== the .tar.gz where a library is missing: its start says which"
root=$scratch/bare
debian_unpack bookworm "$root"
unpack_tarball "$root"
set +e
limited_in_system 60 "velmora's start without the desktop's libraries" "$root" HOME=/home/deck \
    DISPLAY="$display" "$bundle/velmora" >"$scratch/bare.out" 2>"$scratch/bare.err"
status=$?
set -e
[ "$status" -eq 1 ] || { cat "$scratch/bare.err" >&2; fail "the start without libraries ended with $status, not 1"; }
# What the loader misses for the program and its X11 platform, with a display there.
missing=$(in_system "$root" /bin/sh -c 'for elf; do LD_TRACE_LOADED_OBJECTS=1 /lib64/ld-linux-x86-64.so.2 "$elf"; done' sh \
    "$bundle/usr/bin/velmora" "$bundle/usr/plugins/platforms/libqxcb.so" 2>/dev/null |
    sed -n 's/^[[:space:]]*\([^[:space:]]*\) => not found$/\1/p' | sort -u | paste -sd, - | sed 's/,/, /g')
[ -n "$missing" ] || fail "the bare system lacks no library of velmora"
grep -qxF "Velmora не может запуститься: нужны библиотеки $missing, а в системе их нет." "$scratch/bare.err" &&
    grep -qxF "Velmora cannot start: it needs the libraries $missing, and this system does not have them." "$scratch/bare.err" ||
    { cat "$scratch/bare.err" >&2; fail "the start's words on stderr"; }
cmp -s "$scratch/bare.err" "$root/home/deck/.cache/velmora/start.log" || fail "the start's words in start.log"
echo "bare: the start named the missing libraries ($missing) on stderr and in ~/.cache/velmora/start.log"
# The Debian packages it names are the ones that bring them.
named=$(sed -n 's/^Install: on Debian and Ubuntu \(.*\), on Fedora .*/\1/p' "$scratch/bare.err")
[ -n "$named" ] || { cat "$scratch/bare.err" >&2; fail "the start named no Debian package"; }
read -ra named <<<"$named"
apt_in_root "$root" 600 "apt-get update in the bare system" update >"$root.apt.log" 2>&1 &&
    apt_in_root "$root" 900 "apt-get install ${named[*]}" install -y --no-install-recommends "${named[@]}" \
        >>"$root.apt.log" 2>&1 || { tail -n 30 "$root.apt.log" >&2; fail "apt-get install ${named[*]}"; }
still=$(in_system "$root" /bin/sh -c 'for elf; do LD_TRACE_LOADED_OBJECTS=1 /lib64/ld-linux-x86-64.so.2 "$elf"; done' sh \
    "$bundle/usr/bin/velmora" "$bundle/usr/plugins/platforms/libqxcb.so" 2>/dev/null | grep 'not found' || true)
[ -z "$still" ] || fail "with the packages the start named (${named[*]}), still missing: $still"
echo "bare: the packages it named (${named[*]}) bring every library it lacked"

# A step hung in a system (reading a FIFO nobody writes) must end at its limit, saying where.
mkfifo "$root/never-written"
set +e
# The limit's report goes where the check's own errors go: here, to the file.
exec {check_errors}>&"$limit_out" {limit_out}>"$scratch/hang.err"
limited_in_system 3 "a reader of a FIFO nobody writes" "$root" /bin/cat /never-written 2>>"$scratch/hang.err"
status=$?
exec {limit_out}>&- {limit_out}>&"$check_errors" {check_errors}>&-
set -e
[ "$status" -eq 124 ] || { cat "$scratch/hang.err" >&2; fail "the hung step ended with $status, not at its limit"; }
grep -q '"a reader of a FIFO nobody writes" was still running' "$scratch/hang.err" &&
    grep -q '/bin/cat /never-written' "$scratch/hang.err" && grep -q 'wchan: wait_for_partner\|fifo_open' "$scratch/hang.err" ||
    { cat "$scratch/hang.err" >&2; fail "the hung step's report does not name it and where it waits"; }
echo "hang: the hung step ended at its limit of 3 s, named, with where it waited"

deb=/tmp/$(basename "${debs[0]}")
for suite in bookworm trixie; do
    echo "== the .deb in a clean $suite, installed with apt-get"
    root=$scratch/deb-$suite
    if [ "$suite" = bookworm ]; then new_system "deb-$suite" "$suite" lintian; else new_system "deb-$suite" "$suite"; fi
    cp "${debs[0]}" "$root/tmp/"
    if [ "$suite" = bookworm ]; then
        limited_in_system 600 "lintian" "$root" LANG=C.UTF-8 lintian --pedantic --fail-on error,warning,pedantic --display-info "$deb" \
            >"$scratch/lintian.log" 2>&1 || { cat "$scratch/lintian.log" >&2; fail "lintian finds errors in the .deb"; }
        grep '^[EW]:' "$scratch/lintian.log" || true
        echo "lintian: no error ($(grep -c '^W:' "$scratch/lintian.log" || true) warnings)"
    fi
    apt_in_root "$root" 900 "apt-get install $deb in $suite" install -y --no-install-recommends "$deb" \
        >"$root.install.log" 2>&1 || { tail -n 30 "$root.install.log" >&2; fail "apt-get install $deb in $suite"; }
    for file in /usr/bin/velmora /usr/bin/velmora-cli /usr/share/applications/velmora.desktop \
        /usr/share/icons/hicolor/256x256/apps/velmora.png /usr/share/doc/velmora/copyright \
        /usr/share/doc/velmora/changelog.gz /usr/share/man/man1/velmora.1.gz /usr/share/man/man1/velmora-cli.1.gz \
        /usr/share/man/ru/man1/velmora.1.gz /usr/share/man/ru/man1/velmora-cli.1.gz; do
        [ -e "$root$file" ] || fail "the .deb did not install $file"
    done
    start_and_add "deb-$suite" "$root" velmora
    apt_in_root "$root" 600 "apt-get remove velmora in $suite" remove -y velmora >"$root.remove.log" 2>&1 ||
        { tail -n 30 "$root.remove.log" >&2; fail "apt-get remove velmora in $suite"; }
    [ ! -e "$root/usr/bin/velmora" ] || fail "apt-get remove left /usr/bin/velmora in $suite"
    echo "deb-$suite: installed, started, added and removed"
    if [ "$suite" = trixie ]; then
        # Debian 13's AppStream asks for <developer>; installed after the .deb's check, so
        # nothing of it served the .deb's dependencies.
        apt_in_root "$root" 900 "apt-get install appstream in $suite" install -y --no-install-recommends appstream \
            >"$root.appstream.log" 2>&1 || { tail -n 30 "$root.appstream.log" >&2; fail "apt-get install appstream in $suite"; }
        cp "${metainfo[0]}" "$root/tmp/"
        limited_in_system 120 "appstreamcli validate in $suite" "$root" LANG=C.UTF-8 appstreamcli validate --no-net \
            --pedantic "/tmp/${metainfo[0]##*/}" >"$scratch/appstream-$suite.log" 2>&1 ||
            { cat "$scratch/appstream-$suite.log" >&2; fail "appstreamcli validate in $suite"; }
        ! grep -q 'developer-info-missing\|developer-id-missing' "$scratch/appstream-$suite.log" ||
            { cat "$scratch/appstream-$suite.log" >&2; fail "$suite's appstreamcli misses the metainfo's developer"; }
        echo "deb-$suite: $suite's appstreamcli validates the metainfo, its developer included"
    fi
done
echo "== the Linux downloads run in clean Debian 11, 12 and 13"
