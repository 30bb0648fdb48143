#!/usr/bin/env bash
# Builds Velmora and runs every test: the Linux build, then the Windows build
# under Wine (the first run also builds Qt for Windows, see
# build-qt-windows.sh). Under CI (CI=true) warnings are errors.
# Usage: scripts/test.sh [--linux-only]
# On a shared machine, CMAKE_BUILD_PARALLEL_LEVEL=N and CTEST_PARALLEL_LEVEL=N
# use N cores rather than all of them.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: scripts/test.sh [--linux-only]" >&2; }
case ${1:-} in
"" | --linux-only) ;;
-h | --help) usage; exit 0 ;;
*) echo "scripts/test.sh: unknown argument: $1" >&2; usage; exit 2 ;;
esac
[ $# -le 1 ] || { usage; exit 2; }

preset=dev
[ "${CI:-}" = "true" ] && preset=ci

scripts/deps.sh --test
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"

[ "${1:-}" = "--linux-only" ] && exit 0
scripts/test-windows.sh
