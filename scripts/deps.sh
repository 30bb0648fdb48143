#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages that building, running and testing need,
# skipping those already there. Usage: scripts/deps.sh [extra packages...]
set -euo pipefail

packages=(
    cmake ninja-build g++
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
    libbenchmark-dev
    fonts-liberation
    # The disk-failure tests: an ext4 image on a loop device (as root).
    e2fsprogs mount util-linux
    # The drives tests: exFAT, NTFS and FAT32 images through their FUSE drivers.
    exfat-fuse exfatprogs ntfs-3g fuse3 fusefat dosfstools
    # A driver killed at its Nth write to the drive.
    strace
    # The window's tests on a slow drive: a FUSE mirror in Python (as root).
    python3-fusepy
    "$@"
)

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
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
