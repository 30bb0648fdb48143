#!/usr/bin/env bash
# Runs one function of a cross-built test under Wine as the unprivileged user
# nobody, with a home and Wine prefix of its own, on game folders that root
# lays out for it and that nobody may not write (a game under Program Files):
#   first/data/default.ide                            a first Add
#   backup/data/default.ide, default.ide.velmora.bak  a backup already there
# The test finds them at VELMORA_FOLDERS_WITHOUT_RIGHTS.
# Usage: wine-as-nobody.sh TEST.exe FUNCTION STOCK_FILE
# Exits 77 where this system cannot set it up (ctest then says skipped).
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

# nobody reads neither root's home, where Qt for Windows is cached, nor
# perhaps the build folder: the program with its DLLs beside it.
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

# The prefix made first and Wine settled, as scripts/wine-run.sh does. The
# test's log goes to a file of nobody's: Wine run so loses a program's own
# standard output.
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
