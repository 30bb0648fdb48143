#!/usr/bin/env bash
# Makes the Windows zip and NSIS installer and their sums in build/windows (or
# VELMORA_WINDOWS_BUILD), the sums list shared with the Linux downloads.
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."
build=${VELMORA_WINDOWS_BUILD:-build/windows}

scripts/deps.sh g++-mingw-w64-x86-64-posix dpkg-dev nsis
VELMORA_QT_WINDOWS=$(scripts/build-qt-windows.sh | tail -n 1)
export VELMORA_QT_WINDOWS

# The commit's time wherever a build would put its own, for the same bytes from every build
# (PE headers and archive order: CMakeLists.txt, cmake/cpack-*.cmake).
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH QT_RCC_SOURCE_DATE_OVERRIDE=$SOURCE_DATE_EPOCH

cmake --preset windows -B "$build"
# ninja does not rerun rcc when only QT_RCC_SOURCE_DATE_OVERRIDE changed: made anew each time.
find "$build" -path '*/.rcc/qrc_*.cpp' -delete
cmake --build "$build" --target velmora velmora-cli
# The version that project() in CMakeLists.txt sets, as the packages are named.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $build/CMakeCache.txt" >&2; exit 1; }
old=("$build"/velmora-*-windows-x64.zip "$build"/velmora-*-windows-x64-setup.exe)
rm -f "${old[@]}"
(cd "$build" && cpack)

# What a player checks a download against (the README says how).
scripts/update-sums.sh "$build" "$version"
