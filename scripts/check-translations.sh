#!/usr/bin/env bash
# The English catalogue against the texts: fails where lupdate would change
# translations/velmora_en.ts (a text added, changed or gone and the .ts not
# updated) or where an entry is unfinished. With --update it runs lupdate on
# the .ts in place instead, and lists what is left to translate.
# Usage: scripts/check-translations.sh [--update]
set -euo pipefail
cd "$(dirname "$0")/.."

ts=translations/velmora_en.ts
lupdate=$(command -v lupdate 2>/dev/null || echo /usr/lib/qt6/bin/lupdate)
[ -x "$lupdate" ] || { echo "lupdate not found: scripts/deps.sh installs qt6-l10n-tools"; exit 1; }
# The same options as texts/CMakeLists.txt gives its update_translations
# target: Russian is the source; no line numbers, so that the .ts changes
# only where a text does.
options=(-source-language ru_RU -target-language en -locations none -no-obsolete -silent)

unfinished() {
    # An entry left to translate: unfinished, or with no text at all.
    grep -c -E 'type="unfinished"|<translation></translation>|<translation/>' "$1" || true
}

if [ "${1:-}" = "--update" ]; then
    "$lupdate" "${options[@]}" texts -ts "$ts"
    left=$(unfinished "$ts")
    echo "$ts: $left entries left to translate"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$ts" "$work/velmora_en.ts"
"$lupdate" "${options[@]}" texts -ts "$work/velmora_en.ts"
if ! diff -u "$ts" "$work/velmora_en.ts"; then
    echo "$ts is not up to date with the texts: run scripts/check-translations.sh --update," \
        "translate what it lists and commit the .ts"
    exit 1
fi
left=$(unfinished "$ts")
if [ "$left" -ne 0 ]; then
    echo "$ts: $left entries unfinished:"
    grep -B3 -E 'type="unfinished"|<translation></translation>|<translation/>' "$ts"
    exit 1
fi
echo "$ts: up to date, every entry translated"
