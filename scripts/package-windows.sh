#!/usr/bin/env bash
# Makes what a player downloads: build/windows/velmora-VERSION-windows-x64.zip
# and build/windows/velmora-VERSION-windows-x64-setup.exe (an NSIS installer).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh g++-mingw-w64-x86-64-posix dpkg-dev nsis
VELMORA_QT_WINDOWS=$(scripts/build-qt-windows.sh | tail -n 1)
export VELMORA_QT_WINDOWS

cmake --preset windows
cmake --build --preset windows --target velmora
rm -f build/windows/velmora-*-windows-x64*
(cd build/windows && cpack)
ls -l build/windows/velmora-*-windows-x64.zip build/windows/velmora-*-windows-x64-setup.exe
