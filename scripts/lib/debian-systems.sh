# shellcheck shell=bash
# Sourced by the Linux builds and checks (as root, after scripts/lib/limit.sh): clean
# debootstrap minbase systems from this machine's bookworm mirror, and commands run in them.

velmora_cache=${XDG_CACHE_HOME:-$HOME/.cache}/velmora

# The Debian mirror that apt here takes bookworm from, in either format of
# its sources.
debian_mirror() {
    local list sources
    for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$list" ] && sed -E 's/#.*//; s/\[[^]]*\]//' "$list" |
            awk '$1 == "deb" && $3 == "bookworm" { print $2 }'
    done
    # deb822: paragraphs of "Field: value" lines.
    for sources in /etc/apt/sources.list.d/*.sources; do
        [ -f "$sources" ] || continue
        sed '/^[[:space:]]*#/d; s/#.*//' "$sources" | awk -v RS= -F '\n' '{
            types = suites = uris = enabled = ""
            for (i = 1; i <= NF; i++) {
                field = tolower($i); value = $i; sub(/^[^:]*:[ \t]*/, "", value)
                if (field ~ /^types:/) types = " " value " "
                else if (field ~ /^suites:/) suites = " " value " "
                else if (field ~ /^uris:/) uris = value
                else if (field ~ /^enabled:/) enabled = value
            }
            if (types ~ /[ \t]deb[ \t]/ && suites ~ /[ \t]bookworm[ \t]/ && enabled != "no") {
                split(uris, uri, /[ \t]+/); print uri[1]
            }
        }'
    done | head -n 1
}

# debian_base SUITE: sets base to the suite's tarball, made once and cached by suite,
# mirror and debootstrap's version.
debian_base() {
    local suite=$1 mirror key made
    mirror=$(debian_mirror)
    [ -n "$mirror" ] || { echo "no Debian 12 (bookworm) mirror in /etc/apt/sources.list or sources.list.d" >&2; return 1; }
    mkdir -p "$velmora_cache/apt-archives-$suite/partial"
    key=$(printf '%s\n' "$suite" minbase "$mirror" "$(dpkg-query -W -f='${Version}' debootstrap)" |
        sha256sum | cut -c1-12)
    base=$velmora_cache/debian-$suite-minbase-$key.tar.gz
    (
        flock 9
        if [ ! -f "$base" ]; then
            echo "== debootstrap --variant=minbase $suite from $mirror, cached as ${base/#$HOME/\~}" >&2
            made=$(mktemp -d)
            step_limit 1200 "debootstrap $suite" \
                debootstrap --variant=minbase "$suite" "$made/root" "$mirror" >"$made/log" 2>&1 ||
                { tail -n 30 "$made/log" >&2; rm -rf "$made"; echo "debootstrap $suite failed" >&2; exit 1; }
            rm -rf "$made/root/var/cache/apt/archives"/*.deb
            tar -C "$made/root" -czf "$base.new" .
            mv "$base.new" "$base"
            rm -rf "$made"
        fi
    ) 9>"$base.lock"
}

# debian_unpack SUITE ROOT: a new system in ROOT, apt pointed at the mirror.
debian_unpack() {
    local suite=$1 root=$2
    debian_base "$suite"
    mkdir -p "$root"
    tar -C "$root" -xzf "$base"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    echo "deb $(debian_mirror) $suite main" >"$root/etc/apt/sources.list"
    # The suite, for the package cache that run_in_root binds in.
    echo "$suite" >"$root/.velmora-suite"
}

# run_in_root ROOT [-b FROM:TO]... COMMAND...: in a mount namespace of its own with /dev,
# /proc, the suite's package cache and each FROM bound; execs, so "... &" gives its pid.
run_in_root() {
    local root=$1 suite binds=()
    shift
    while [ "${1:-}" = -b ]; do
        binds+=("$2")
        shift 2
    done
    suite=$(cat "$root/.velmora-suite")
    mkdir -p "$velmora_cache/apt-archives-$suite/partial"
    exec unshare --mount --propagation private sh -c '
        root=$1 cache=$2 count=$3; shift 3
        mount --rbind /dev "$root/dev" && mount -t proc proc "$root/proc" &&
            mount --bind "$cache" "$root/var/cache/apt/archives" || exit 1
        while [ "$count" -gt 0 ]; do
            from=${1%%:*} to=${1#*:}; shift; count=$((count - 1))
            if [ -d "$from" ]; then mkdir -p "$root$to"; else mkdir -p "$(dirname "$root$to")"; touch "$root$to"; fi
            mount --bind "$from" "$root$to" || exit 1
        done
        exec chroot "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"' \
        sh "$root" "$velmora_cache/apt-archives-$suite" "${#binds[@]}" "${binds[@]}" "$@"
}

# apt_in_root ROOT LIMIT NAME ARGS...: one apt of ours at a time on the shared cache.
apt_in_root() {
    local root=$1 limit=$2 name=$3 suite
    shift 3
    suite=$(cat "$root/.velmora-suite")
    (
        flock 9
        step_limit "$limit" "$name" \
            bash -c '. "$0"; run_in_root "$@"' "$velmora_scripts/debian-systems.sh" "$root" \
            DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=60 "$@"
    ) 9>"$velmora_cache/apt-archives-$suite.lock"
}

velmora_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
