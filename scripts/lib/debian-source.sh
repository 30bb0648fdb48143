# shellcheck shell=bash
# Sourced by the Qt builds (after scripts/lib/limit.sh): debian_source FOLDER PACKAGE=VERSION...
# unpacks patched source packages through a sources list of our own, leaving apt's as it is.
debian_source() {
    local work=$1 list sources_file sudo=()
    shift
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    mkdir -p "$work/apt/lists/partial" "$work/apt/sources.list.d"
    : >"$work/apt/sources.list"
    for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$list" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$list" >>"$work/apt/sources.list"
    done
    for sources_file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$sources_file" ] || continue
        sed 's/^Types:.*/Types: deb-src/' "$sources_file" >"$work/apt/sources.list.d/$(basename "$sources_file")"
    done
    local apt_options=(
        -o "Dir::Etc::SourceList=$work/apt/sources.list"
        -o "Dir::Etc::SourceParts=$work/apt/sources.list.d"
        -o "Dir::State::Lists=$work/apt/lists"
        -o "Debug::NoLocking=1"
    )
    echo "== fetching the Debian sources $*" >&2
    step_limit 600 "apt-get update for the sources" "${sudo[@]}" apt-get "${apt_options[@]}" update >&2 &&
        (cd "$work" && step_limit 900 "apt-get source $*" apt-get "${apt_options[@]}" source --only-source "$@" >&2) ||
        return 1
    "${sudo[@]}" rm -rf "$work/apt"
}
