#!/usr/bin/env bash
# Tries the Linux downloads as players would, each in a clean Debian 12 of its
# own (debootstrap's minbase, from the mirror this machine's apt uses) on an
# X display of its own (Xvfb, its socket bound into the system):
# - the .tar.gz, in a system with only what every desktop has (libX11, libxcb,
#   libGL, libEGL, fontconfig, FreeType, D-Bus, a font): ldd finds every
#   library of every ELF in it, and unpacked under a path with spaces and
#   Cyrillic letters and started from another folder, its window finds the
#   game on an SD card that Steam's libraryfolders.vdf lists, and adds the
#   limousine to the game's file; on Wayland (a headless Weston) too it
#   opens its window;
# - the .deb, installed with apt-get and its dependencies alone: the same.
# The base system is cached in ~/.cache/velmora (keyed by mirror and
# debootstrap's version), as are the packages apt fetches. Run
# scripts/package-linux.sh first (VELMORA_WINDOWS_BUILD=DIR as there).
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."

scripts/deps.sh debootstrap xvfb xdotool imagemagick util-linux weston

out=$(realpath -m "${VELMORA_WINDOWS_BUILD:-build/windows}")
tars=("$out"/velmora-*-linux-x86_64.tar.gz)
debs=("$out"/velmora_*_amd64.deb)
if [ ${#tars[@]} -ne 1 ] || [ ${#debs[@]} -ne 1 ]; then
    echo "need one .tar.gz and one .deb in $out: run scripts/package-linux.sh" >&2
    exit 1
fi
fail() { echo "FAILED: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "debootstrap, chroot and the mounts need root"

# The Debian mirror that apt here takes bookworm from, in either format of
# its sources.
mirror=$(
    for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$list" ] && sed -E 's/#.*//; s/\[[^]]*\]//' "$list" |
            awk '$1 == "deb" && $3 == "bookworm" { print $2 }'
    done
    # deb822: paragraphs of "Field: value" lines.
    for sources in /etc/apt/sources.list.d/*.sources; do
        sed '/^[[:space:]]*#/d; s/#.*//' "$sources" | awk -v RS= -F '\n' '{
            types = suites = uris = enabled = ""
            for (i = 1; i <= NF; i++) {
                field = tolower($i); value = $i; sub(/^[^:]*:[ \t]*/, "", value)
                if (field ~ /^types:/) types = " " value " "
                else if (field ~ /^suites:/) suites = " " value " "
                else if (field ~ /^uris:/) uris = value
                else if (field ~ /^enabled:/) enabled = value
            }
            if (types ~ /[ \t]deb[ \t]/ && suites ~ /[ \t]bookworm[ \t]/ && enabled != "no") {
                split(uris, uri, /[ \t]+/); print uri[1]
            }
        }'
    done | head -n 1
)
[ -n "$mirror" ] || fail "no Debian 12 (bookworm) mirror in /etc/apt/sources.list or sources.list.d"
echo "mirror: $mirror"

cache=${XDG_CACHE_HOME:-$HOME/.cache}/velmora
mkdir -p "$cache/apt-archives-bookworm/partial"
key=$(printf '%s\n' bookworm minbase "$mirror" "$(dpkg-query -W -f='${Version}' debootstrap)" |
    sha256sum | cut -c1-12)
base=$cache/debian-bookworm-minbase-$key.tar.gz
(
    flock 9
    if [ ! -f "$base" ]; then
        echo "== debootstrap --variant=minbase bookworm, cached as ${base/#$HOME/\~}"
        made=$(mktemp -d)
        debootstrap --variant=minbase bookworm "$made/root" "$mirror" >"$made/log" 2>&1 ||
            { tail -n 30 "$made/log" >&2; rm -rf "$made"; fail "debootstrap failed"; }
        rm -rf "$made/root/var/cache/apt/archives"/*.deb
        tar -C "$made/root" -czf "$base.new" .
        mv "$base.new" "$base"
        rm -rf "$made"
    fi
) 9>"$base.lock"

scratch=$(mktemp -d)
xvfb=""
weston=""
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    [ -z "$weston" ] || kill "$weston" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# shellcheck source=scripts/xvfb.sh
. scripts/xvfb.sh
start_xvfb "$scratch"
display=$DISPLAY
# A Wayland compositor with no screen; its socket's folder is bound into each
# system.
mkdir -m 700 "$scratch/wayland"
XDG_RUNTIME_DIR=$scratch/wayland weston --backend=headless-backend.so --socket=wayland-velmora \
    --idle-time=0 >"$scratch/weston.log" 2>&1 &
weston=$!
for _ in $(seq 100); do
    [ -S "$scratch/wayland/wayland-velmora" ] && break
    sleep 0.1
done
[ -S "$scratch/wayland/wayland-velmora" ] || { cat "$scratch/weston.log" >&2; fail "Weston did not start"; }

# A command in a system: in a mount namespace of its own, with /dev, /proc,
# the X socket, the Wayland one's folder (as /run/wayland) and apt's package
# cache bound in; gone with the command. Every step execs the next, so the
# pid of "run_in_system ... &" is the program's.
in_system() { (run_in_system "$@"); }
run_in_system() {
    local root=$1
    shift
    exec unshare --mount --propagation private sh -c '
        root=$1 cache=$2 wayland=$3; shift 3
        mount --rbind /dev "$root/dev" && mount -t proc proc "$root/proc" &&
            mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" &&
            mount --bind "$wayland" "$root/run/wayland" &&
            mount --bind "$cache" "$root/var/cache/apt/archives" || exit 1
        exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"' \
        sh "$root" "$cache/apt-archives-bookworm" "$scratch/wayland" "$@"
}

# A clean system from the cached base, with these packages added from the
# mirror (one apt at a time uses the shared package cache).
new_system() {
    local root=$scratch/$1
    shift
    mkdir -p "$root"
    tar -C "$root" -xzf "$base"
    mkdir -p "$root/tmp/.X11-unix" "$root/run/wayland"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    echo "deb $mirror bookworm main" >"$root/etc/apt/sources.list"
    (
        flock 9
        in_system "$root" DEBIAN_FRONTEND=noninteractive apt-get -q update >"$root.apt.log" 2>&1 &&
            in_system "$root" DEBIAN_FRONTEND=noninteractive apt-get -q install -y \
                --no-install-recommends "$@" >>"$root.apt.log" 2>&1
    ) 9>"$cache/apt-archives-bookworm.lock" || { tail -n 30 "$root.apt.log" >&2; fail "apt-get in $root"; }
}

# A Steam Deck's home: Steam in ~/.local/share/Steam, and the game on an SD
# card that its libraryfolders.vdf lists, with the manifest Steam writes.
sd_card='/run/media/deck/SD карта'
game_file="$sd_card/steamapps/common/Grand Theft Auto Vice City/data/default.ide"
lay_home() {
    local root=$1
    mkdir -p "$root/home/deck/.local/share/Steam/steamapps" "$(dirname "$root$game_file")"
    cp tests/data/default.ide "$root$game_file"
    printf '"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"/home/deck/.local/share/Steam"\n\t}\n\t"1"\n\t{\n\t\t"path"\t\t"%s"\n\t\t"apps"\n\t\t{\n\t\t\t"12110"\t\t"2090000000"\n\t\t}\n\t}\n}\n' \
        "$sd_card" >"$root/home/deck/.local/share/Steam/steamapps/libraryfolders.vdf"
    printf '"AppState"\n{\n\t"appid"\t\t"12110"\n\t"installdir"\t\t"Grand Theft Auto Vice City"\n}\n' \
        >"$root$sd_card/steamapps/appmanifest_12110.acf"
}

# Starts Velmora in a system from /home/deck, waits for its window, then as a
# player would: Tab to the limousine's box, tick it, Tab to "Добавить", press
# it; the game's file must then drive the limousine in traffic, with the copy
# beside it. Screenshot in build/windows/linux-NAME.png.
start_and_add() {
    local name=$1 root=$2 program=$3 pid window=""
    local file=$root$game_file
    lay_home "$root"
    run_in_system "$root" HOME=/home/deck USER=deck LANG=C.UTF-8 DISPLAY="$display" \
        /bin/sh -c 'cd "$HOME" && exec "$0"' "$program" >"$scratch/$name.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    for _ in $(seq 60); do
        window=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Velmora$' 2>/dev/null | head -n 1) &&
            [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 1
    done
    if [ -z "$window" ]; then
        cat "$scratch/$name.log" >&2
        fail "$name: Velmora did not start"
    fi
    echo "$name: window $window of process $pid titled Velmora is shown"
    # The path box is filled by a search off the window's thread.
    sleep 2
    xdotool windowfocus --sync "$window"
    xdotool key --delay 200 Tab Tab space Tab space
    for _ in $(seq 30); do
        grep -q '^139, *stretch,.*richfamily' "$file" 2>/dev/null && break
        sleep 1
    done
    sleep 1
    import -window root "$out/linux-$name.png"
    grep -q '^139, *stretch,.*richfamily' "$file" ||
        { cat "$scratch/$name.log" >&2; fail "$name: the limousine was not added (screenshot ${out#"$PWD"/}/linux-$name.png)"; }
    cmp -s tests/data/default.ide "$file.velmora.bak" || fail "$name: no copy of the file as it was beside it"
    [ "$(diff tests/data/default.ide "$file" | grep -c '^>')" -eq 1 ] || fail "$name: more than one line changed"
    echo "$name: the game on the SD card was found and the limousine added" \
        "(screenshot ${out#"$PWD"/}/linux-$name.png)"
    kill "$pid"
    wait "$pid" || true
}

echo "== the .tar.gz in a system with only what every desktop has"
new_system tar libx11-6 libx11-xcb1 libxcb1 libgl1 libegl1 libfontconfig1 libfreetype6 \
    libdbus-1-3 fonts-dejavu-core
folder='/opt/Мои игры'
mkdir -p "$scratch/tar$folder"
tar -C "$scratch/tar$folder" -xzf "${tars[0]}"
unpacked=$(basename "${tars[0]}" .tar.gz)
bundle=$folder/$unpacked
for file in AppRun velmora velmora.desktop velmora.png qt.conf; do
    case $file in qt.conf) file=usr/bin/qt.conf ;; esac
    [ -e "$scratch/tar$bundle/$file" ] || fail "the folder has no $file"
done
# Every ELF the folder holds, and what ldd makes of it there, with
# LD_LIBRARY_PATH naming a folder of look-alikes (as Steam names its runtime's
# libraries for what it starts): not one may be taken from there.
mkdir -p "$scratch/tar/opt/look-alikes"
cp "$scratch/tar$bundle"/usr/lib/* "$scratch/tar/opt/look-alikes/"
in_system "$scratch/tar" LD_LIBRARY_PATH=/opt/look-alikes \
    /usr/bin/find "$bundle" -type f -exec /bin/sh -c '
    for file; do
        head -c 4 "$file" | grep -q ELF || continue
        found=$(ldd "$file" 2>&1)
        if missing=$(echo "$found" | grep "not found"); then
            echo "missing $file: $missing"
        elif outside=$(echo "$found" | grep "=> /opt/look-alikes/"); then
            echo "outside $file: $outside"
        else
            echo "found $file"
        fi
    done' sh {} + >"$scratch/ldd.log" 2>&1 || { cat "$scratch/ldd.log" >&2; fail "ldd in the system"; }
grep '^missing' "$scratch/ldd.log" >&2 && fail "a library is missing from the folder"
grep '^outside' "$scratch/ldd.log" >&2 && fail "LD_LIBRARY_PATH comes before the folder's own libraries"
elves=$(grep -c '^found' "$scratch/ldd.log")
[ "$elves" -gt 50 ] || { cat "$scratch/ldd.log" >&2; fail "ldd saw only $elves ELF files"; }
echo "ldd: every library of the folder's $elves ELF files is found, none through LD_LIBRARY_PATH"
start_and_add tar "$scratch/tar" "$bundle/velmora"
# On Wayland, the window is the one whose title the program gives Weston's
# xdg-shell (which only a loaded shell integration can give).
run_in_system "$scratch/tar" HOME=/home/deck LANG=C.UTF-8 XDG_RUNTIME_DIR=/run/wayland \
    WAYLAND_DISPLAY=wayland-velmora QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
    "$bundle/velmora" >"$scratch/wayland.log" 2>&1 &
pid=$!
pids+=("$pid")
for _ in $(seq 30); do
    grep -q 'xdg_toplevel@[0-9]*\.set_title("Velmora")' "$scratch/wayland.log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
done
grep -q 'xdg_toplevel@[0-9]*\.set_title("Velmora")' "$scratch/wayland.log" ||
    { grep -v '^\[' "$scratch/wayland.log" >&2; fail "on Wayland, no window titled Velmora"; }
echo "wayland: process $pid opened its window titled Velmora through xdg-shell"
kill "$pid"
wait "$pid" || true

echo "== the .deb, installed with apt-get"
new_system deb ca-certificates
cp "${debs[0]}" "$scratch/deb/tmp/"
deb=/tmp/$(basename "${debs[0]}")
(
    flock 9
    in_system "$scratch/deb" DEBIAN_FRONTEND=noninteractive apt-get -q install -y \
        --no-install-recommends "$deb" >"$scratch/deb.install.log" 2>&1
) 9>"$cache/apt-archives-bookworm.lock" || { tail -n 30 "$scratch/deb.install.log" >&2; fail "apt-get install $deb"; }
for file in /usr/bin/velmora /usr/share/applications/velmora.desktop \
    /usr/share/icons/hicolor/256x256/apps/velmora.png; do
    [ -e "$scratch/deb$file" ] || fail "the .deb did not install $file"
done
start_and_add deb "$scratch/deb" velmora
echo "== the Linux downloads run in a clean Debian 12"
