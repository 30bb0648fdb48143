#!/usr/bin/env bash
# Builds the .tar.gz and .deb twice from HEAD in fresh clones, the second as another
# builder's (Cyrillic path, old file times, another umask, the C locale), and fails on any
# byte's difference, saying which files differ. Commit first: the clones hold only HEAD.
# --first DIR: DIR's downloads of a clean HEAD stand as the first build.
# Usage: scripts/check-reproducible.sh [--first DIR] (as root, as scripts/package-linux.sh)
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/compare-downloads.sh
. scripts/lib/compare-downloads.sh
first=""
case ${1:-} in
--first) first=$(realpath "${2:?--first needs a folder}") ;;
"") ;;
*) echo "usage: scripts/check-reproducible.sh [--first DIR]" >&2; exit 2 ;;
esac
commit=$(git rev-parse HEAD)
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
    echo "note: uncommitted changes are left out; the clones build $commit" >&2

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmora-reproducible.XXXXXX")
cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT

names() { (cd "$1" && printf '%s\n' velmora-*-linux-x86_64.tar.gz velmora_*_amd64.deb); }
builds=(1 2)
if [ -n "$first" ]; then
    mapfile -t downloads < <(names "$first")
    if [ ${#downloads[@]} -eq 2 ] && first_build_usable "$first" "${downloads[@]}"; then
        echo "== build 1: this tree's, in $first"
        builds=(2)
    else
        echo "note: $first holds no downloads of $commit alone; building twice" >&2
        first=""
    fi
fi

for n in "${builds[@]}"; do
    clone=$scratch/clone-$n
    [ "$n" = 2 ] && clone=$scratch/второй-clone
    echo "== build $n of $commit, in $clone"
    git clone --quiet --no-local "$PWD" "$clone"
    git -C "$clone" checkout --quiet "$commit"
    if [ "$n" = 2 ]; then
        find "$clone" -path "$clone/.git" -prune -o -exec touch -h -d '2001-02-03 04:05:06' {} +
    fi
    start=$SECONDS
    (
        if [ "$n" = 2 ]; then
            umask 0002
            export LC_ALL=C
        fi
        cd "$clone"
        VELMORA_WINDOWS_BUILD=$scratch/out-$n scripts/package-linux.sh
    ) >"$scratch/build-$n.log" 2>&1 || { tail -n 40 "$scratch/build-$n.log" >&2; echo "FAILED: build $n" >&2; exit 1; }
    echo "   built in $((SECONDS - start)) s"
done

[ -n "$first" ] || first=$scratch/out-1
mapfile -t downloads < <(names "$first")
[ ${#downloads[@]} -eq 2 ] || { echo "FAILED: build 1 made no .tar.gz and .deb" >&2; exit 1; }
compare_downloads "$first" "$scratch/out-2" "${downloads[@]}" ||
    { echo "FAILED: two builds of $commit differ" >&2; exit 1; }
echo "== two builds of $commit give the same Linux downloads"
