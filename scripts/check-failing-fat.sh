#!/usr/bin/env bash
# The slow check of a FAT32 drive whose device write fails: tst_drives's
# rounds of an EIO at every write of an Add and of a restore under fusefat,
# repeated (up to ROUNDS times, 40 unless given) until the failed write has
# damaged the file in at least 5 runs; every report must match the disk.
# Needs root, /dev/fuse, fusefat, mkfs.vfat and strace, and a build (the dev
# preset's unless BUILD names another folder).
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
