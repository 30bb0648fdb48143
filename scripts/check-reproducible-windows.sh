#!/usr/bin/env bash
# Builds the Windows zip and installer twice from HEAD in fresh clones, the second as
# another builder's (a path with a space and Cyrillic, old file times, another umask and
# time zone), and fails on any byte's difference, saying which files differ and keeping
# both in build/reproducible-windows. --first DIR: DIR's downloads of a clean HEAD stand
# as the first build.
# Usage: scripts/check-reproducible-windows.sh [--first DIR]
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/compare-downloads.sh
. scripts/lib/compare-downloads.sh
first=""
case ${1:-} in
--first) first=$(realpath "${2:?--first needs a folder}") ;;
"") ;;
*) echo "usage: scripts/check-reproducible-windows.sh [--first DIR]" >&2; exit 2 ;;
esac

scripts/deps.sh g++-mingw-w64-x86-64-posix dpkg-dev nsis unzip
commit=$(git rev-parse HEAD)
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
    echo "note: uncommitted changes are not in the builds of $commit" >&2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

names() { (cd "$1" && printf '%s\n' velmora-*-windows-x64.zip velmora-*-windows-x64-setup.exe); }
zones=(UTC Asia/Vladivostok)
folders=()
builds=(1 2)
if [ -n "$first" ]; then
    mapfile -t downloads < <(names "$first")
    if [ ${#downloads[@]} -eq 2 ] && first_build_usable "$first" "${downloads[@]}"; then
        echo "== build 1: this tree's, in $first"
        folders[1]=$first
        builds=(2)
    else
        echo "note: $first holds no downloads of $commit alone; building twice" >&2
    fi
fi
for n in "${builds[@]}"; do
    clone=$scratch/clone-$n
    [ "$n" = 1 ] || clone="$scratch/второй clone"
    folders[n]=$clone/build/windows
    echo "== build $n of $commit in $clone (TZ=${zones[n - 1]})"
    git clone -q --no-local --no-checkout "$PWD" "$clone"
    git -C "$clone" checkout -q --detach "$commit"
    [ "$n" = 1 ] || find "$clone" -path "$clone/.git" -prune -o -exec touch -h -d '2001-02-03 04:05:06' {} +
    (
        cd "$clone"
        [ "$n" = 1 ] || umask 0002
        export TZ=${zones[n - 1]} CCACHE_DISABLE=1
        scripts/package-windows.sh >"$scratch/build-$n.log" 2>&1
    ) || {
        tail -n 30 "$scratch/build-$n.log" >&2
        echo "FAILED: build $n" >&2
        exit 1
    }
    [ "$n" = 2 ] || sleep 2
done

mapfile -t downloads < <(names "${folders[1]}")
[ ${#downloads[@]} -eq 2 ] || { echo "FAILED: build 1 made no zip and installer" >&2; exit 1; }
if ! compare_downloads "${folders[1]}" "${folders[2]}" "${downloads[@]}"; then
    # Setup carries its uninstaller packed.
    for n in 1 2; do
        mkdir -p "$scratch/uninstaller-$n"
        cp "${folders[n]}"/_CPack_Packages/*/NSIS/Uninstall.exe "$scratch/uninstaller-$n/" 2>/dev/null || true
    done
    compare_downloads "$scratch/uninstaller-1" "$scratch/uninstaller-2" Uninstall.exe || true
    # Kept for a closer look.
    kept=build/reproducible-windows
    rm -rf "$kept"
    for n in 1 2; do
        mkdir -p "$kept/$n"
        for name in "${downloads[@]}"; do cp "${folders[n]}/$name" "$kept/$n/" 2>/dev/null || true; done
    done
    echo "both builds' downloads are in $kept"
    echo "FAILED: the two builds of $commit differ" >&2
    exit 1
fi
echo "== two builds of $commit give the same Windows downloads"
