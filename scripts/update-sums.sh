#!/usr/bin/env bash
# Writes DIR/velmora-VERSION-SHA256SUMS.txt from every download of VERSION in DIR, so
# whichever packaging script runs last, the list holds both platforms' downloads.
# Usage: scripts/update-sums.sh DIR VERSION
set -euo pipefail
shopt -s nullglob
dir=$1
version=$2
cd "$dir"
downloads=()
for name in "velmora-$version-windows-x64.zip" "velmora-$version-windows-x64-setup.exe" \
    "velmora-$version-linux-x86_64.tar.gz" "velmora_${version}_amd64.deb"; do
    [ -f "$name" ] && downloads+=("$name")
done
[ ${#downloads[@]} -gt 0 ] || { echo "no downloads of $version in $dir" >&2; exit 1; }
sha256sum "${downloads[@]}" >"velmora-$version-SHA256SUMS.txt.new"
mv "velmora-$version-SHA256SUMS.txt.new" "velmora-$version-SHA256SUMS.txt"
ls -l "${downloads[@]}" "velmora-$version-SHA256SUMS.txt"
