#!/usr/bin/env bash
# One test function under Wine on an X display of its own, as Wine's console needs a window,
# and a fresh prefix, as one whose desktop began without a display never gets one.
# Usage: wine-console.sh TEST.exe FUNCTION; exits 77 (skipped) without Xvfb.
set -euo pipefail
program=$1 function=$2
project=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/lib/limit.sh
. "$project/scripts/lib/limit.sh"
# shellcheck source=scripts/lib/xvfb.sh
. "$project/scripts/lib/xvfb.sh"
command -v Xvfb >/dev/null || {
    echo "SKIP: Xvfb is not installed"
    exit 77
}
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix
xvfb=""
cleanup() {
    limit 30 "ending the console's Wine server" /usr/lib/wine/wineserver -k 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
start_xvfb "$scratch"
status=0
limit "${VELMORA_WINE_LIMIT:-280}" "${program##*/} $function on Xvfb" \
    "$project/scripts/wine-run.sh" "$program" "$function" </dev/null >"$scratch/output" 2>&1 ||
    status=$?
cat "$scratch/output"
[ "$status" = 0 ] || exit "$status"
# Skipped there is not passed: the console must have been had.
if grep -q '^SKIP' "$scratch/output" || ! grep -q "^PASS   : .*::$function(" "$scratch/output"; then
    echo "FAIL: $function did not run in a console"
    exit 1
fi
