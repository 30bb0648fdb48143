#!/usr/bin/env bash
# Makes what a player downloads: build/windows/velmora-VERSION-windows-x64.zip
# and build/windows/velmora-VERSION-windows-x64-setup.exe (an NSIS installer),
# with their SHA-256 sums in build/windows/velmora-VERSION-SHA256SUMS.txt.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh g++-mingw-w64-x86-64-posix dpkg-dev nsis
VELMORA_QT_WINDOWS=$(scripts/build-qt-windows.sh | tail -n 1)
export VELMORA_QT_WINDOWS

cmake --preset windows
cmake --build --preset windows --target velmora
rm -f build/windows/velmora-*-windows-x64*
(cd build/windows && cpack)
# What a player checks a download against (the README says how).
(cd build/windows && sha256sum velmora-*-windows-x64.zip velmora-*-windows-x64-setup.exe \
    >"$(ls velmora-*-windows-x64.zip | sed 's/-windows-x64.zip$//')-SHA256SUMS.txt")
ls -l build/windows/velmora-*-windows-x64.zip build/windows/velmora-*-windows-x64-setup.exe \
    build/windows/velmora-*-SHA256SUMS.txt
