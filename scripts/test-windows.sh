#!/usr/bin/env bash
# Cross-builds Velmora and its tests for Windows and runs them all under Wine; the first
# run also builds Qt for Windows (build-qt-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh g++-mingw-w64-x86-64-posix dpkg-dev wine64 fonts-liberation xvfb
VELMORA_QT_WINDOWS=$(scripts/build-qt-windows.sh | tail -n 1)
export VELMORA_QT_WINDOWS

cmake --preset windows
cmake --build --preset windows
# The lock test races a Linux build's Add child, if any, against the Windows one, as both
# Velmoras can share a game folder.
for build in build/ci build/dev; do
    if [ -x "$build/tests/velmora-add-child" ]; then
        export VELMORA_LINUX_ADD_CHILD=$PWD/$build/tests/velmora-add-child
        break
    fi
done
# VELMORA_WINE_LIMIT ends a hung test saying what it waits on, before ctest's limit ends
# it unsaid; a throwaway prefix whose Wine server ends with the tests, failed or not.
export WINEPREFIX=$PWD/build/windows/wineprefix
rm -rf "$WINEPREFIX" "$WINEPREFIX.lock"
trap 'timeout 30 /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
ctest --preset windows -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
