#!/usr/bin/env bash
# Builds the window (build/dev/ui/velmora) and the command line
# (build/dev/velmora-cli), not the tests or the benchmark, installing only
# what they need, and starts the window. It needs a display: without one,
# xvfb-run -a scripts/run.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset dev
cmake --build --preset dev --target velmora velmora-cli
exec build/dev/ui/velmora "$@"
