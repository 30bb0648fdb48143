#!/usr/bin/env bash
# Builds and runs every test on Linux, then for Windows under Wine; warnings are errors
# under CI=true. CMAKE_BUILD_PARALLEL_LEVEL / CTEST_PARALLEL_LEVEL limit the cores.
# Usage: scripts/test.sh [--linux-only]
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
