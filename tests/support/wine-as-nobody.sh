#!/usr/bin/env bash
# One test function under Wine as nobody, on game folders root lays out that nobody may
# not write (first/ and backup/ under VELMORA_FOLDERS_WITHOUT_RIGHTS), as Program Files.
# Usage: wine-as-nobody.sh TEST.exe FUNCTION STOCK_FILE; exits 77 (skipped) if unsupported.
set -euo pipefail
program=$1 function=$2 stock=$3
wine=${VELMORA_WINE:-/usr/lib/wine/wine64}
# shellcheck source=scripts/lib/limit.sh
. "$(dirname "$0")/../../scripts/lib/limit.sh"

skip() {
    echo "SKIP: $*"
    exit 77
}
[ "$(id -u)" = 0 ] || skip "only root can run Wine as another user and lay folders out for it"
command -v runuser >/dev/null || skip "runuser is not installed"
[ -x "$wine" ] || skip "Wine is not installed"
id nobody >/dev/null 2>&1 || skip "there is no user nobody"
[ -n "${VELMORA_QT_WINDOWS:-}" ] || skip "VELMORA_QT_WINDOWS does not name Qt for Windows"

base=$(mktemp -d)
prefix=$base/home/prefix
as_nobody() {
    runuser -u nobody -- env HOME="$base/home" WINEPREFIX="$prefix" WINEDEBUG=-all \
        WINEDLLOVERRIDES=mscoree,mshtml= "$@"
}
cleanup() {
    limit 30 "ending nobody's Wine server" as_nobody "${wine%/*}/wineserver" -k 2>/dev/null || true
    rm -rf "$base"
}
trap cleanup EXIT
chmod 0755 "$base"

# nobody cannot read root's home (Qt's cache), maybe not the build: a copy with its DLLs.
mkdir "$base/bin" "$base/home"
chown nobody: "$base/home"
cp "$program" "$VELMORA_QT_WINDOWS"/bin/*.dll "$base/bin/"
for dll in libstdc++-6.dll libwinpthread-1.dll libgcc_s_seh-1.dll; do
    cp "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)" "$base/bin/"
done

for game in first backup; do
    mkdir -p "$base/$game/data"
    cp "$stock" "$base/$game/data/default.ide"
done
cp "$stock" "$base/backup/data/default.ide.velmora.bak"
chmod 0555 "$base/first/data" "$base/backup/data"

# The prefix made first, as wine-run.sh does; the log to a file of nobody's, as Wine run
# so loses a program's standard output.
limit 300 "making nobody's Wine prefix" as_nobody "$wine" wineboot --init </dev/null >/dev/null 2>&1
limit 300 "nobody's Wine prefix settling" as_nobody "${wine%/*}/wineserver" -w
windows() { printf 'Z:%s' "${1//\//\\}"; }
status=0
limit "${VELMORA_WINE_LIMIT:-280}" "${program##*/} $function as nobody" \
    as_nobody VELMORA_FOLDERS_WITHOUT_RIGHTS="$(windows "$base")" "$wine" "$base/bin/${program##*/}" \
    "$function" -o "$(windows "$base/home/output"),txt" </dev/null >/dev/null 2>&1 || status=$?
cat "$base/home/output"
[ "$status" = 0 ] || exit "$status"
# Skipped there is not passed: the folders must have reached the test.
if grep -q '^SKIP' "$base/home/output" ||
    ! grep -q "^PASS   : .*::$function(" "$base/home/output"; then
    echo "FAIL: $function did not run as nobody"
    exit 1
fi
