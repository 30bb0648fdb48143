#!/usr/bin/env bash
# Builds Velmora (the program only, not the tests or the benchmark) and
# starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset dev
cmake --build --preset dev --target velmora
exec build/dev/ui/velmora "$@"
