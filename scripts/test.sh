#!/usr/bin/env bash
# Builds Velmora and runs every test. Under CI (CI=true) warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=dev
[ "${CI:-}" = "true" ] && preset=ci

scripts/deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
