#!/usr/bin/env bash
# Renders the banner and the icon from their SVG sources. The PNG and ICO
# files are committed, so building needs none of this; run it after editing
# an SVG. Needs librsvg2-bin, imagemagick and fonts-urw-base35 (the title font).
set -euo pipefail
cd "$(dirname "$0")/../assets"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The picture box is 473 x 153; the @2x file serves high-density screens.
rsvg-convert -w 473 -h 153 banner.svg -o banner.png
rsvg-convert -w 946 -h 306 banner.svg -o banner@2x.png
for size in 16 32 48; do
    rsvg-convert -w $size -h $size icon.svg -o "$tmp/icon$size.png"
done
# 256 colours, as the window icon has always been.
convert "$tmp/icon32.png" -colors 256 PNG8:icon.png
convert "$tmp/icon16.png" "$tmp/icon32.png" "$tmp/icon48.png" -colors 256 icon.ico
