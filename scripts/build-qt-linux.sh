#!/usr/bin/env bash
# Makes the Debian 11 system the Linux .tar.gz is built in: GCC 10 and Qt 6.4.2 built from
# Debian 12's source packages, so the download needs no glibc, libstdc++ or C++ ABI newer
# than Debian 11's (2.31, 3.4.28, 1.3.12). Cached in ~/.cache/velmora by a key of all that
# changes the build; prints the system's folder last (CMake in /opt/cmake, Qt in /opt/qt6).
# CMake and the Linguist tools are Debian 12's (they make no code of the download), run by
# this machine's loader from /run/host, which every step here and package-linux.sh bind.
# Usage: scripts/build-qt-linux.sh (as root: debootstrap and chroot)
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib/limit.sh
. "$project/scripts/lib/limit.sh"
# shellcheck source=scripts/lib/debian-systems.sh
. "$project/scripts/lib/debian-systems.sh"
# shellcheck source=scripts/lib/debian-source.sh
. "$project/scripts/lib/debian-source.sh"

[ "$(id -u)" -eq 0 ] || { echo "debootstrap and chroot need root" >&2; exit 1; }
suite=bullseye
qt_version=6.4.2
# Debian 12's versions, as the Windows build and the host's tools have.
sources=(qt6-base=6.4.2+dfsg-10 qt6-wayland=6.4.2-1)
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# Built against the system's own: the download takes these from the player's system
# (scripts/package-linux.sh says why for each).
packages=(
    g++ make ninja-build pkg-config perl file
    libgl-dev libegl-dev libfontconfig1-dev libfreetype6-dev libharfbuzz-dev libdbus-1-dev zlib1g-dev
    libatspi2.0-dev
    libxkbcommon-dev libxkbcommon-x11-dev libx11-dev libx11-xcb-dev libxcb1-dev libxcb-glx0-dev
    libxcb-icccm4-dev libxcb-image0-dev libxcb-keysyms1-dev libxcb-randr0-dev libxcb-render-util0-dev
    libxcb-render0-dev libxcb-shape0-dev libxcb-shm0-dev libxcb-sync-dev libxcb-xfixes0-dev
    libxcb-xinerama0-dev libxcb-xkb-dev libxcb-util-dev libwayland-dev libxcursor1
)
# Every option that changes what is built; part of the key.
qtbase_options=(
    -DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_dbus=ON -DFEATURE_dbus_linked=ON
    -DFEATURE_accessibility=ON -DFEATURE_accessibility_atspi_bridge=ON
    -DFEATURE_xcb=ON -DFEATURE_xcb_xlib=ON -DFEATURE_xkbcommon=ON -DFEATURE_xcb_sm=OFF
    -DFEATURE_system_xcb_xinput=OFF
    -DFEATURE_opengl=ON -DFEATURE_egl=ON -DFEATURE_vulkan=OFF
    -DFEATURE_fontconfig=ON -DFEATURE_system_freetype=ON -DFEATURE_system_harfbuzz=ON
    -DFEATURE_system_zlib=ON
    -DFEATURE_png=ON -DFEATURE_system_png=OFF -DFEATURE_ico=ON -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF
    -DFEATURE_system_textmarkdownreader=OFF
    -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_zstd=OFF -DFEATURE_brotli=OFF
    -DFEATURE_gtk3=OFF -DFEATURE_libudev=OFF -DFEATURE_evdev=OFF -DFEATURE_libinput=OFF
    -DFEATURE_tslib=OFF -DFEATURE_mtdev=OFF -DFEATURE_eglfs=OFF -DFEATURE_linuxfb=OFF
    -DFEATURE_vnc=OFF -DFEATURE_journald=OFF -DFEATURE_openssl=OFF
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF -DFEATURE_testlib=OFF
)
qtwayland_options=(
    -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_wayland_client=ON -DFEATURE_wayland_server=OFF
)
"$project/scripts/deps.sh" debootstrap cmake dpkg-dev qt6-l10n-tools qt6-tools-dev qt6-translations-l10n >&2
debian_base "$suite"
host_cmake=$(dpkg-query -W -f='${Version}' cmake)
key=$(printf '%s\n' "$base" "${sources[@]}" "${packages[@]}" "${qtbase_options[@]}" \
    "${qtwayland_options[@]}" "cmake $host_cmake" 3 | sha256sum | cut -c1-12)
root=$velmora_cache/$suite-qt-$qt_version-$key

exec 8>"$root.lock"
if ! flock -n 8; then
    echo "== Linux build system: another build holds $root, waiting for it" >&2
    flock 8
fi
if [ -f "$root/.complete" ]; then
    echo "Linux build system ($suite, Qt $qt_version): reusing $root" >&2
    echo "$root"
    exit 0
fi

echo "== Linux build system: $suite with its build tools" >&2
rm -rf "$root"
debian_unpack "$suite" "$root"
apt_in_root "$root" 600 "apt-get update in the $suite build system" update >"$root.log" 2>&1 ||
    { tail -n 30 "$root.log" >&2; exit 1; }
apt_in_root "$root" 1200 "apt-get install in the $suite build system" install -y --no-install-recommends \
    "${packages[@]}" >>"$root.log" 2>&1 || { tail -n 30 "$root.log" >&2; exit 1; }

work=$root/build
mkdir -p "$work"
debian_source "$work" "${sources[@]}" >>"$root.log" 2>&1 || { tail -n 30 "$root.log" >&2; exit 1; }
dir_of() { find "$work" -maxdepth 1 -type d -name "$1-*" -printf '/build/%f\n' | head -n 1; }
qtbase=$(dir_of qt6-base)
qtwayland=$(dir_of qt6-wayland)
[ -n "$qtbase" ] && [ -n "$qtwayland" ] ||
    { echo "a source package did not unpack in $work" >&2; exit 1; }

# A step in the build system, its output in the log, time-limited.
in_build() {
    local limit=$1 name=$2
    shift 2
    echo "== Linux build system: $name (log in $root.log)" >&2
    local start=$SECONDS
    step_limit "$limit" "$name" bash -c '. "$0"; run_in_root "$@"' "$project/scripts/lib/debian-systems.sh" \
        "$root" -b /:/run/host "$@" >>"$root.log" 2>&1 || { tail -n 40 "$root.log" >&2; exit 1; }
    echo "   $name: $((SECONDS - start)) s" >&2
}

# Debian 12's CMake with /opt/cmake/bin/cmake as argv[0], so it finds its modules in
# /opt/cmake/share and writes that path into the build files.
host_loader=$(readlink -f /lib64/ld-linux-x86-64.so.2)
mkdir -p "$root/opt/cmake/bin" "$root/opt/cmake/share"
cmake_root=/usr/share/cmake-$(cmake --version | sed -n '1s/^cmake version \([0-9]*\.[0-9]*\).*/\1/p')
[ -d "$cmake_root" ] || { echo "no CMake modules found on this machine" >&2; exit 1; }
ln -sfn "/run/host$cmake_root" "$root/opt/cmake/share/$(basename "$cmake_root")"
for tool in cmake ctest cpack; do
    cat >"$root/opt/cmake/bin/$tool" <<SCRIPT
#!/bin/sh
exec /run/host$host_loader --library-path /run/host/usr/lib/x86_64-linux-gnu \\
    --argv0 /opt/cmake/bin/$tool /run/host/usr/bin/$tool "\$@"
SCRIPT
    chmod 755 "$root/opt/cmake/bin/$tool"
done
in_build 7200 "qtbase" sh -c 'src=$1; shift; /opt/cmake/bin/cmake -S "$src" -B /build/qtbase-build -G Ninja \
    -DCMAKE_INSTALL_PREFIX=/opt/qt6 "$@" && ninja -C /build/qtbase-build -j "$0" install' \
    "$jobs" "$qtbase" "${qtbase_options[@]}"
in_build 3600 "qtwayland" sh -c 'src=$1; shift; /opt/cmake/bin/cmake -S "$src" -B /build/qtwayland-build -G Ninja \
    -DCMAKE_PREFIX_PATH=/opt/qt6 -DCMAKE_INSTALL_PREFIX=/opt/qt6 "$@" &&
    ninja -C /build/qtwayland-build -j "$0" install' "$jobs" "$qtwayland" "${qtwayland_options[@]}"

# Each source package's copyright, for the notices of the download.
mkdir -p "$root/opt/qt6/share/doc"
for source in "$qtbase" "$qtwayland"; do
    name=$(basename "$source")
    cp "$root$source/debian/copyright" "$root/opt/qt6/share/doc/${name%%-[0-9]*}.copyright"
done
printf '%s\n' "${sources[@]}" | grep '^qt6' >"$root/opt/qt6/share/doc/SOURCES.txt"

# Debian 12's Linguist tools, each run by Debian 12's loader from /run/host.
linguist=$root/opt/qt6/lib/cmake/Qt6LinguistTools
rm -rf "$linguist"
cp -r /usr/lib/x86_64-linux-gnu/cmake/Qt6LinguistTools "$linguist"
sed -i 's|${_IMPORT_PREFIX}/lib/qt6/|/opt/host-linguist/|g' "$linguist"/*Targets-*.cmake
grep -ho '/opt/host-linguist/[^"]*' "$linguist"/*Targets-*.cmake | sort -u | while read -r wrapper; do
    tool=/usr/lib/qt6/${wrapper#/opt/host-linguist/}
    [ -x "$tool" ] || { echo "no $tool here (qt6-l10n-tools)" >&2; exit 1; }
    mkdir -p "$(dirname "$root$wrapper")"
    cat >"$root$wrapper" <<SCRIPT
#!/bin/sh
exec /run/host$host_loader --library-path /run/host/usr/lib/x86_64-linux-gnu /run/host$tool "\$@"
SCRIPT
    chmod 755 "$root$wrapper"
done
install -D -m 644 /usr/share/qt6/translations/qtbase_ru.qm "$root/opt/qt6/translations/qtbase_ru.qm"

rm -rf "$root/build"
touch "$root/.complete"
echo "== Linux build system ready: $root" >&2
echo "$root"
