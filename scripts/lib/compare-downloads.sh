# shellcheck shell=bash
# Sourced by the reproducibility checks.
#
# compare_downloads FIRST SECOND NAME...
#     compares each download NAME in folder FIRST with the one in SECOND,
#     byte for byte. For each that differs it says how many bytes differ and,
#     for an archive (.tar.gz, .deb, .zip), which files inside differ and
#     where the archives' listings (modes, owners, times, sizes) differ.
#     Returns 1 if any differs or is missing from SECOND.
# first_build_usable DIR NAME...
#     true if DIR holds every NAME, made after HEAD was committed, and the
#     tree has no uncommitted change: DIR's downloads, built here from HEAD,
#     can stand as a first build.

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

first_build_usable() {
    local dir=$1 name committed
    shift
    [ -z "$(git status --porcelain --untracked-files=no)" ] || return 1
    committed=$(git log -1 --format=%ct)
    for name in "$@"; do
        [ -f "$dir/$name" ] && [ "$(stat -c %Y "$dir/$name")" -ge "$committed" ] || return 1
    done
}
