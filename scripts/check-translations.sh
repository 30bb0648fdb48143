#!/usr/bin/env bash
# Fails where lupdate would change velmora_en.ts or velmora_ru.ts, or an entry is
# unfinished; --update runs lupdate in place and lists what is left to translate.
# velmora_ru.ts holds the plural texts only: Qt picks a plural form only from a catalogue.
# Usage: scripts/check-translations.sh [--update]
set -euo pipefail
cd "$(dirname "$0")/.."

lupdate=$(command -v lupdate 2>/dev/null || echo /usr/lib/qt6/bin/lupdate)
[ -x "$lupdate" ] || { echo "lupdate not found: scripts/deps.sh installs qt6-l10n-tools"; exit 1; }
# As texts/CMakeLists.txt's update_translations: no line numbers, so the .ts changes
# only where a text does.
common=(-source-language ru_RU -locations none -no-obsolete -silent)

unfinished() {
    # An entry left to translate: unfinished, or with no text at all.
    grep -c -E 'type="unfinished"|<translation></translation>|<translation/>|<numerusform></numerusform>|<numerusform/>' "$1" || true
}

status=0
for lang in en ru; do
    ts=translations/velmora_$lang.ts
    case $lang in
    en) options=("${common[@]}" -target-language en) ;;
    ru) options=("${common[@]}" -target-language ru_RU -pluralonly) ;;
    esac
    if [ "${1:-}" = "--update" ]; then
        "$lupdate" "${options[@]}" texts -ts "$ts"
        echo "$ts: $(unfinished "$ts") entries left to translate"
        continue
    fi
    work=$(mktemp -d)
    cp "$ts" "$work/velmora_$lang.ts"
    "$lupdate" "${options[@]}" texts -ts "$work/velmora_$lang.ts"
    if ! diff -u "$ts" "$work/velmora_$lang.ts"; then
        echo "$ts is not up to date with the texts: run scripts/check-translations.sh --update," \
            "translate what it lists and commit the .ts"
        status=1
    fi
    rm -rf "$work"
    left=$(unfinished "$ts")
    if [ "$left" -ne 0 ]; then
        echo "$ts: $left entries unfinished:"
        grep -B3 -E 'type="unfinished"|<translation></translation>|<translation/>|<numerusform></numerusform>|<numerusform/>' "$ts"
        status=1
    elif [ "$status" -eq 0 ]; then
        echo "$ts: up to date, every entry translated"
    fi
done
exit "$status"
