#!/usr/bin/env bash
# Builds the Linux downloads (the .tar.gz and the .deb) twice from the
# commit checked out, each in a fresh clone at a path of its own, the second
# one's files dated otherwise (years back) and made under another umask and
# in the C locale (its path has Cyrillic letters), as a second builder's
# would be, and compares them byte for byte. Where they differ it
# says which files inside differ, and fails. Uncommitted changes are not in
# the clones: commit first.
#
# Usage: scripts/check-reproducible.sh (as root, as scripts/package-linux.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
commit=$(git rev-parse HEAD)
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
    echo "note: uncommitted changes are left out; the clones build $commit" >&2

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmora-reproducible.XXXXXX")
cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT

for n in 1 2; do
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

differ=0
for first in "$scratch"/out-1/velmora-*-linux-x86_64.tar.gz "$scratch"/out-1/velmora_*_amd64.deb; do
    name=${first##*/}
    second=$scratch/out-2/$name
    [ -f "$second" ] || { echo "FAILED: build 2 made no $name" >&2; exit 1; }
    if cmp -s "$first" "$second"; then
        echo "same: $name ($(sha256sum <"$first" | cut -c1-16)…)"
        continue
    fi
    differ=1
    echo "DIFFERS: $name" >&2
    for n in 1 2; do
        mkdir -p "$scratch/in-$n"
        case $name in
        *.tar.gz) tar -C "$scratch/in-$n" -xzf "$scratch/out-$n/$name" ;;
        *.deb) dpkg-deb -R "$scratch/out-$n/$name" "$scratch/in-$n/$name" ;;
        esac
        tar -tvf "$scratch/out-$n/$name" >"$scratch/listing-$n" 2>/dev/null ||
            dpkg-deb -c "$scratch/out-$n/$name" >"$scratch/listing-$n"
    done
    diff -r -q "$scratch/in-1" "$scratch/in-2" >&2 || true
    diff "$scratch/listing-1" "$scratch/listing-2" | head -n 20 >&2 || true
    rm -rf "$scratch/in-1" "$scratch/in-2"
done
[ "$differ" -eq 0 ] || { echo "FAILED: two builds of $commit differ" >&2; exit 1; }
echo "== two builds of $commit give the same Linux downloads"
