#!/usr/bin/env bash
# Builds the window and velmora-cli only (no tests or benchmark) and starts the window;
# without a display: xvfb-run -a scripts/run.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset dev
cmake --build --preset dev --target velmora velmora-cli
exec build/dev/ui/velmora "$@"
