#!/usr/bin/env bash
# Builds Velmora and runs every test: the Linux build, then the Windows build
# under Wine (the first run also builds Qt for Windows, see
# build-qt-windows.sh). Under CI (CI=true) warnings are errors.
# Usage: scripts/test.sh [--linux-only]
set -euo pipefail
cd "$(dirname "$0")/.."

preset=dev
[ "${CI:-}" = "true" ] && preset=ci

scripts/deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"

[ "${1:-}" = "--linux-only" ] && exit 0
scripts/test-windows.sh
