#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages that building and running Velmora need
# (and, with --test, what its tests add), skipping those already there.
# Usage: scripts/deps.sh [--test] [extra packages...]
set -euo pipefail

packages=(
    cmake ninja-build g++
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
    # The English catalogue: qt_add_translations, lupdate and lrelease.
    qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    # Qt's Wayland platform, which the Linux download carries.
    qt6-wayland
    # Arial's metrics, which the window's fixed layout is drawn for.
    fonts-liberation
)
tests=(
    libbenchmark-dev
    # The window without Arial or its look-alikes, as on a Steam Deck.
    fonts-dejavu-core
    # The Open dialog on a real X server of a given size.
    xvfb xauth
    # The window in a kiosk compositor, headless (cage needs Xwayland).
    cage xwayland
    # The menu entry, read by the desktop-file rules and by GLib.
    desktop-file-utils libglib2.0-bin
    # The disk-failure tests: an ext4 image on a loop device (as root).
    e2fsprogs mount util-linux
    # The drives tests: exFAT, NTFS and FAT32 images through their FUSE drivers.
    exfat-fuse exfatprogs ntfs-3g fuse3 fusefat dosfstools
    # A driver killed at its Nth write to the drive.
    strace
    # The window's tests on a slow drive: a FUSE mirror in Python (as root).
    python3-fusepy
    # The command line's script example reads its JSON with jq.
    jq
)
if [ "${1:-}" = --test ]; then
    shift
    packages+=("${tests[@]}")
fi
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
# Another install may hold apt's locks: wait for it rather than fail (the
# option waits for dpkg's lock; flock makes our clones take turns at update).
apt=("${sudo[@]}" flock /tmp/velmora-apt.lock apt-get -o DPkg::Lock::Timeout=600)
"${apt[@]}" update
"${apt[@]}" install -y --no-install-recommends "${missing[@]}"
