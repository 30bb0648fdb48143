#!/usr/bin/env bash
# Makes what a player downloads: build/windows/velmora-VERSION-windows-x64.zip
# and build/windows/velmora-VERSION-windows-x64-setup.exe (an NSIS installer),
# with their SHA-256 sums in build/windows/velmora-VERSION-SHA256SUMS.txt,
# beside those of the Linux downloads that scripts/package-linux.sh puts there.
# VELMORA_WINDOWS_BUILD=DIR builds in another folder than build/windows.
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."
build=${VELMORA_WINDOWS_BUILD:-build/windows}

scripts/deps.sh g++-mingw-w64-x86-64-posix dpkg-dev nsis
VELMORA_QT_WINDOWS=$(scripts/build-qt-windows.sh | tail -n 1)
export VELMORA_QT_WINDOWS

# The same download from every build of a commit: its time wherever a build
# would put its own (the staged files, rcc's resources). The PE headers carry
# none (CMakeLists.txt) and the zip's and setup's lists have one order
# (cmake/cpack-staged.cmake, cmake/cpack-packed.cmake);
# scripts/check-reproducible-windows.sh checks it.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH QT_RCC_SOURCE_DATE_OVERRIDE=$SOURCE_DATE_EPOCH

cmake --preset windows -B "$build"
# rcc writes QT_RCC_SOURCE_DATE_OVERRIDE into what it makes, and ninja does
# not make that again when only the time changed (a build folder of an
# earlier commit, or the tests' build): made anew for every download.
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
