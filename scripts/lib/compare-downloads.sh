# shellcheck shell=bash
# Sourced by the reproducibility checks.

compare_unpack() {
    local archive=$1 into=$2
    mkdir -p "$into"
    case $archive in
    *.tar.gz) tar -C "$into" -xzf "$archive" ;;
    *.deb) dpkg-deb -R "$archive" "$into" ;;
    *.zip) unzip -q "$archive" -d "$into" ;;
    *) return 1 ;;
    esac
}

compare_listing() {
    case $1 in
    *.tar.gz) tar -tvzf "$1" ;;
    *.deb) dpkg-deb -c "$1" ;;
    *.zip) unzip -Zl "$1" | sed 1d ;;
    esac
}

# compare_downloads FIRST SECOND NAME...: 1 if any NAME differs or is missing from SECOND,
# saying which bytes, and for an archive which files and listing entries, differ.
compare_downloads() {
    local first=$1 second=$2 name differ=0 scratch
    shift 2
    scratch=$(mktemp -d)
    for name in "$@"; do
        if [ ! -f "$second/$name" ]; then
            echo "MISSING: the second build made no $name" >&2
            differ=1
            continue
        fi
        if cmp -s "$first/$name" "$second/$name"; then
            echo "same: $name ($(sha256sum <"$first/$name" | cut -c1-64))"
            continue
        fi
        differ=1
        echo "DIFFERS: $name ($(stat -c %s "$first/$name") and $(stat -c %s "$second/$name") bytes," \
            "$(cmp -l "$first/$name" "$second/$name" 2>/dev/null | wc -l) bytes differ)" >&2
        if compare_unpack "$first/$name" "$scratch/1" && compare_unpack "$second/$name" "$scratch/2"; then
            echo "  files that differ:" >&2
            diff -rq "$scratch/1" "$scratch/2" | sed "s|$scratch/[12]/||g; s/^/    /" >&2 || true
            echo "  the listings, where they differ:" >&2
            diff <(compare_listing "$first/$name") <(compare_listing "$second/$name") | head -n 20 |
                sed 's/^/    /' >&2 || true
        fi
        rm -rf "$scratch/1" "$scratch/2"
    done
    rm -rf "$scratch"
    return "$differ"
}

# first_build_usable DIR NAME...: DIR holds every NAME, made from a clean HEAD.
first_build_usable() {
    local dir=$1 name committed
    shift
    [ -z "$(git status --porcelain --untracked-files=no)" ] || return 1
    committed=$(git log -1 --format=%ct)
    for name in "$@"; do
        [ -f "$dir/$name" ] && [ "$(stat -c %Y "$dir/$name")" -ge "$committed" ] || return 1
    done
}
