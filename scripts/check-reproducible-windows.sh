#!/usr/bin/env bash
# Builds the Windows downloads (the zip and the installer) twice from the
# commit checked out, each in a clone of its own made when its build starts,
# as a second builder's would differ: the second at a path with a space and
# Cyrillic letters, its files dated years back, under another umask and time
# zone. Compares them byte for byte. Where they differ it says which files inside
# differ, keeps both builds' downloads in build/reproducible-windows, and
# fails. Qt for Windows comes from the same cache both times, as
# it does for every release (scripts/build-qt-windows.sh).
# Uncommitted changes are not in the builds.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh g++-mingw-w64-x86-64-posix dpkg-dev nsis unzip
commit=$(git rev-parse HEAD)
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
    echo "note: uncommitted changes are not in the builds of $commit" >&2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

zones=(UTC Asia/Vladivostok)
clones=()
for n in 1 2; do
    clone=$scratch/clone-$n
    [ "$n" = 1 ] || clone="$scratch/второй clone"
    clones[n]=$clone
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

first=${clones[1]}/build/windows
second=${clones[2]}/build/windows
differ=0
for download in "$first"/velmora-*-windows-x64.zip "$first"/velmora-*-windows-x64-setup.exe; do
    name=${download##*/}
    if cmp -s "$download" "$second/$name"; then
        echo "same: $name ($(sha256sum <"$download" | cut -c1-64))"
        continue
    fi
    differ=1
    echo "DIFFERS: $name ($(stat -c %s "$download") and $(stat -c %s "$second/$name") bytes," \
        "$(cmp -l "$download" "$second/$name" 2>/dev/null | wc -l) bytes differ)"
done
# Which of the program's files differ: the zips' contents, and the
# uninstallers that setup carries.
if [ "$differ" = 1 ]; then
    for n in 1 2; do
        mkdir "$scratch/unpacked-$n"
        unzip -q "${clones[n]}"/build/windows/velmora-*-windows-x64.zip -d "$scratch/unpacked-$n"
        cp "${clones[n]}"/build/windows/_CPack_Packages/*/NSIS/Uninstall.exe "$scratch/unpacked-$n/" || true
    done
    echo "files that differ:"
    diff -rq "$scratch/unpacked-1" "$scratch/unpacked-2" | sed 's/^/  /' || true
    echo "the zips' listings (modes, times, sizes), where they differ:"
    for n in 1 2; do
        unzip -Zl "${clones[n]}"/build/windows/velmora-*-windows-x64.zip | sed 1d >"$scratch/listing-$n"
    done
    diff "$scratch/listing-1" "$scratch/listing-2" | sed 's/^/  /' || true
    # Kept for a closer look.
    kept=build/reproducible-windows
    rm -rf "$kept"
    for n in 1 2; do
        mkdir -p "$kept/$n"
        cp "${clones[n]}"/build/windows/velmora-*-windows-x64{.zip,-setup.exe} "$kept/$n/"
    done
    echo "both builds' downloads are in $kept"
    echo "FAILED: the two builds of $commit differ" >&2
    exit 1
fi
echo "== two builds of $commit give the same Windows downloads"
