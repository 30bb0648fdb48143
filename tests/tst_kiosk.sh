#!/usr/bin/env bash
# Under headless cage, which gives a window the whole screen as the Steam Deck's Game Mode,
# the window must draw at cage's size (read from WAYLAND_DEBUG), not its fixed one in a
# corner; tst_wholescreen checks the layout in it. Every step ends within 30 s.
# Usage: tst_kiosk.sh VELMORA. cage refuses root: as root it runs as nobody.
set -uo pipefail
velmora=$1

command -v cage >/dev/null || { echo "SKIP: no cage (scripts/deps.sh --test)"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
mkdir -m 700 "$scratch/runtime"
as=()
if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$scratch/runtime"
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
"${as[@]}" env -i PATH=/usr/bin:/bin HOME="$scratch/runtime" XDG_RUNTIME_DIR="$scratch/runtime" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    timeout 30 cage -- env QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client LANG=C.UTF-8 "$velmora" \
    >"$scratch/log" 2>&1 &
kiosk=$!
# The size cage configures, and a buffer the window draws at it, within 20 s.
configured="" drawn=""
for _ in $(seq 40); do
    sleep 0.5
    configured=$(sed -n 's/.*xdg_toplevel@[0-9]*\.configure(\([1-9][0-9]*\), \([1-9][0-9]*\), .*/\1 \2/p' "$scratch/log" | tail -n 1)
    [ -n "$configured" ] || continue
    read -r width height <<<"$configured"
    grep -q "create_buffer(new id wl_buffer@[0-9]*, 0, $width, $height," "$scratch/log" && { drawn=1; break; }
done
kill "$kiosk" 2>/dev/null
wait "$kiosk" 2>/dev/null
if [ -z "$configured" ]; then
    grep -v '^\[' "$scratch/log" | tail -n 20
    echo "FAIL: cage gave the window no size"
    exit 1
fi
if [ -z "$drawn" ]; then
    grep 'create_buffer\|configure(' "$scratch/log" | tail -n 8
    echo "FAIL: cage gave the window ${width}x$height, and it drew no buffer of that size"
    exit 1
fi
echo "cage gave the window ${width}x$height, and it drew itself at that size"
