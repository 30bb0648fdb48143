#!/usr/bin/env bash
# Renders the banner and icon from their SVGs after an edit; the PNG and ICO are committed.
# Needs librsvg2-bin, imagemagick and fonts-urw-base35 (the title font).
set -euo pipefail
cd "$(dirname "$0")/../assets"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The picture box is 473 x 153; the @2x file serves high-density screens.
rsvg-convert -w 473 -h 153 banner.svg -o banner.png
rsvg-convert -w 946 -h 306 banner.svg -o banner@2x.png
# Every size Windows and the desktops ask for, 32-bit with alpha, so that the
# icon stays sharp at 150 % scaling and above; icon.ico holds them all.
mkdir -p icons
sizes=(16 24 32 48 64 256)
for size in "${sizes[@]}"; do
    rsvg-convert -w "$size" -h "$size" icon.svg -o "icons/velmora-$size.png"
done
files=()
for size in "${sizes[@]}"; do files+=("icons/velmora-$size.png"); done
# Debian's ImageMagick; PNG32 keeps the alpha channel in every entry.
/usr/bin/convert "${files[@]}" icon.ico
