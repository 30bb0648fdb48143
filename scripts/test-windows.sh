#!/usr/bin/env bash
# Cross-builds Velmora and its tests for Windows and runs every test under
# Wine. The first run also builds Qt for Windows (see build-qt-windows.sh);
# later runs reuse it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh g++-mingw-w64-x86-64-posix dpkg-dev wine64 fonts-liberation xvfb
VELMORA_QT_WINDOWS=$(scripts/build-qt-windows.sh | tail -n 1)
export VELMORA_QT_WINDOWS

cmake --preset windows
cmake --build --preset windows
# A Linux build's Add child, if there is one: the lock test starts it beside
# the Windows one, as a Linux Velmora and a Windows one share a game folder.
for build in build/ci build/dev; do
    if [ -x "$build/tests/velmora-add-child" ]; then
        export VELMORA_LINUX_ADD_CHILD=$PWD/$build/tests/velmora-add-child
        break
    fi
done
# Each test's program ends after VELMORA_WINE_LIMIT seconds, saying what it
# waits on (scripts/wine-run.sh), before ctest's own limit ends it unsaid.
# A throwaway Wine prefix for every run, and its Wine server ended when the
# tests end, failed or not: nothing of Wine's is left running.
export WINEPREFIX=$PWD/build/windows/wineprefix
rm -rf "$WINEPREFIX" "$WINEPREFIX.lock"
trap 'timeout 30 /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
ctest --preset windows -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
