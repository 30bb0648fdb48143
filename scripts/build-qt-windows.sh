#!/usr/bin/env bash
# Cross-builds qtbase for 64-bit Windows from Debian's source package into a cache outside
# the clone, reused for the same version and options; prints the install folder last.
# Usage: scripts/build-qt-windows.sh            (needs root or sudo for apt)
#        VELMORA_QT_CACHE=DIR scripts/build-qt-windows.sh
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib/limit.sh
. "$project/scripts/lib/limit.sh"
# shellcheck source=scripts/lib/debian-source.sh
. "$project/scripts/lib/debian-source.sh"

qt_version=6.4.2
source_package=qt6-base

# Every option that changes what is built; part of the cache key.
options=(
    -DBUILD_SHARED_LIBS=ON
    -DCMAKE_BUILD_TYPE=Release
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DQT_BUILD_BENCHMARKS=OFF
    -DQT_GENERATE_SBOM=OFF
    -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_testlib=ON
    -DFEATURE_png=ON -DFEATURE_ico=ON -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
    -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF
    -DFEATURE_pkg_config=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_libb2=OFF
    -DFEATURE_icu=OFF -DFEATURE_glib=OFF
    # The source package leaves out wintab.h.
    -DFEATURE_tabletevent=OFF
    # Qt 6.4.2's windows plugin fails to link DirectWrite 3 without Direct2D.
    -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
)
key=$(printf '%s\n' "$qt_version" "${options[@]}" "$(sha256sum <"$project/cmake/mingw-w64-x86_64.cmake")" \
    | sha256sum | cut -c1-12)
cache=${VELMORA_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora}
prefix=$cache/qt-$qt_version-mingw64-$key

# Every clone shares the cache: a second build waits for the first and reuses it.
mkdir -p "$cache"
exec 8>"$cache/qt-$key.lock"
if ! flock -n 8; then
    echo "== Qt for Windows: another build holds $cache, waiting for it" >&2
    flock 8
fi

if [ -f "$prefix/.complete" ]; then
    echo "Qt $qt_version for Windows: reusing $prefix" >&2
    echo "$prefix"
    exit 0
fi

"$project/scripts/deps.sh" g++-mingw-w64-x86-64-posix dpkg-dev >&2

work=$cache/work-$key
rm -rf "$work"
mkdir -p "$work"
# The same Debian version as the host tools (moc, rcc) that the build uses.
debian_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev-tools)
case $debian_version in
$qt_version+*) ;;
*) echo "the host's Qt is $debian_version, not $qt_version" >&2; exit 1 ;;
esac
debian_source "$work" "$source_package=$debian_version"
source_dir=$(find "$work" -maxdepth 1 -type d -name "$source_package-$qt_version*" | head -n 1)
[ -n "$source_dir" ] || { echo "no $source_package source unpacked in $work" >&2; exit 1; }

echo "== Qt for Windows: configuring (log in $work/configure.log)" >&2
cmake -G Ninja -S "$source_dir" -B "$work/build" \
    -DCMAKE_TOOLCHAIN_FILE="$project/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
    "${options[@]}" >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }

echo "== Qt for Windows: building on $(nproc) cores (this takes a while the first time)" >&2
start=$SECONDS
cmake --build "$work/build" --parallel "$(nproc)" 2>&1 \
    | awk '/^\[[0-9]+\/[0-9]+\]/ { n++; if (n % 200 == 0) { print; fflush() } next } { print }' >&2
cmake --install "$work/build" >/dev/null
touch "$prefix/.complete"
echo "== Qt for Windows: built in $((SECONDS - start)) s, installed in $prefix" >&2
rm -rf "$work"
echo "$prefix"
