#!/usr/bin/env bash
# tst_drives's failing FAT32 writes (EIO under fusefat), repeated up to ROUNDS (40) times
# until 5 runs damaged the file: too slow for ctest. Needs root, fuse, fusefat, mkfs.vfat,
# strace and a build (BUILD, or the dev preset's).
# Usage: scripts/check-failing-fat.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-40}
build=${BUILD:-build/dev}
[ -x "$build/tests/tst_drives" ] || { echo "no $build/tests/tst_drives: build first" >&2; exit 2; }
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 VELMORA_FAT_ROUNDS=$rounds
for row in "FAT32, an Add, a failed write" "FAT32, a restore, a failed write"; do
    timeout 7200 "$build/tests/tst_drives" "driverFailsAtItsNthWrite:$row"
done
