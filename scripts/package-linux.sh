#!/usr/bin/env bash
# Makes the Linux downloads beside the Windows ones (VELMORA_WINDOWS_BUILD) and their sums:
# the .tar.gz, an AppDir built in Debian 11 that runs unpacked anywhere from glibc 2.31 on,
# and the .deb on Debian 12's own Qt. Both are the same bytes from the same commit, whatever
# the clone's path or checkout time (scripts/check-reproducible.sh builds them twice).
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."
project=$PWD
build=${VELMORA_LINUX_BUILD:-build/linux}
tarball_build=$(realpath -m "${VELMORA_TARBALL_BUILD:-build/linux-tarball}")
out=${VELMORA_WINDOWS_BUILD:-build/windows}
# shellcheck source=scripts/lib/limit.sh
. scripts/lib/limit.sh
# shellcheck source=scripts/lib/debian-systems.sh
. scripts/lib/debian-systems.sh

scripts/deps.sh debootstrap patchelf dpkg-dev qt6-wayland binutils

# Debian's modes whatever the umask; a UTF-8 locale, as under C CMake and cpack cannot
# name a clone's path with Cyrillic letters.
umask 022
export LC_ALL=C.UTF-8
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH=$epoch QT_RCC_SOURCE_DATE_OVERRIDE=$epoch
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# The .deb on Debian's build flags; the clone's path mapped away here, as dpkg-buildflags
# leaves out its mapping for a path beyond ASCII.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_WERROR=ON -DVELMORA_REPRODUCIBLE=ON \
    -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
# ninja does not rerun rcc when only QT_RCC_SOURCE_DATE_OVERRIDE changed: made anew each time.
find "$build" -path '*/.rcc/qrc_*.cpp' -delete
cmake --build "$build"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $build/CMakeCache.txt" >&2; exit 1; }
name=velmora-$version-linux-x86_64
mkdir -p "$out"
rm -f "$out"/velmora-*-linux-x86_64.tar.gz "$out"/velmora_*_amd64.deb
(cd "$build" && cpack -G DEB)
cp "$build/velmora_${version}_amd64.deb" "$out/"

# The tarball, built in Debian 11 at /src and /build whatever the clone's path.
root=$(scripts/build-qt-linux.sh | tail -n 1)
rm -rf "$tarball_build"
mkdir -p "$tarball_build"
appdir=$tarball_build/appdir/$name
echo "== the tarball: building in Debian 11 ($root)"
step_limit 3600 "building the tarball's program in Debian 11" \
    bash -c '. "$0"; run_in_root "$@"' scripts/lib/debian-systems.sh "$root" \
    -b "$project:/src" -b "$tarball_build:/build" -b "/:/run/host" \
    SOURCE_DATE_EPOCH="$epoch" QT_RCC_SOURCE_DATE_OVERRIDE="$epoch" HOME=/build LANG=C.UTF-8 \
    sh -c 'set -e
        /opt/cmake/bin/cmake -S /src -B /build/cmake -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_PREFIX_PATH=/opt/qt6 -DVELMORA_WERROR=ON -DVELMORA_REPRODUCIBLE=ON \
            -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF
        /opt/cmake/bin/cmake --build /build/cmake -j "$1"
        /opt/cmake/bin/cmake --install /build/cmake --prefix "/build/appdir/$2/usr" --strip' \
    sh "$jobs" "$name" 2>&1 | sed 's/^/   /'

qt=$root/opt/qt6
# Qt's plugins the program loads; the icon's PNG needs none.
for plugin in platforms/libqxcb.so xcbglintegrations/libqxcb-glx-integration.so \
    xcbglintegrations/libqxcb-egl-integration.so \
    platforms/libqwayland-generic.so platforms/libqwayland-egl.so \
    wayland-shell-integration/libxdg-shell.so wayland-shell-integration/libwl-shell-plugin.so \
    wayland-decoration-client/libbradient.so \
    wayland-graphics-integration-client/libqt-plugin-wayland-egl.so \
    platforminputcontexts/libcomposeplatforminputcontextplugin.so \
    platforminputcontexts/libibusplatforminputcontextplugin.so; do
    install -D -m 644 "$qt/plugins/$plugin" "$appdir/usr/plugins/$plugin"
done
# The program has Qt's Russian compiled in; Qt finds it here as well.
install -D -m 644 "$qt/translations/qtbase_ru.qm" "$appdir/usr/translations/qtbase_ru.qm"
printf '[Paths]\nPrefix = ..\nPlugins = plugins\nTranslations = translations\n' \
    >"$appdir/usr/bin/qt.conf"

# Bundled: every DT_NEEDED library but glibc's, the compiler's, and all the GL driver links
# (wayland, drm, gbm, glvnd, X11/xcb, expat, z): the first copy loaded serves every later
# need, and ours older than the driver's breaks it ("undefined symbol:
# wl_display_create_queue_with_name" on Debian 13). fontconfig, FreeType, HarfBuzz and
# D-Bus follow the system's formats; libXcursor needs a libXfixes Debian 13 may lack.
# xcb-randr stays bundled: Debian 11's Mesa does not link it, and its protocol is unchanged.
system='^(ld-linux-x86-64\.so\.2|lib(c|m|dl|pthread|rt|resolv|util|anl|mvec)\.so\.[0-9]+|'
system+='libstdc\+\+\.so\.6|libgcc_s\.so\.1|'
system+='libwayland-(client|cursor|egl|server)\.so\.[0-9]+|libdrm\.so\.2|libgbm\.so\.1|'
system+='lib(GL|EGL|GLX|OpenGL|GLdispatch)\.so\.[0-9]+|'
system+='libX11\.so\.6|libX11-xcb\.so\.1|libXext\.so\.6|libXfixes\.so\.3|libXxf86vm\.so\.1|libxshmfence\.so\.1|'
system+='libxcb\.so\.1|libxcb-(dri2|dri3|glx|present|shm|sync|xfixes)\.so\.[0-9]+|'
system+='libexpat\.so\.1|libz\.so\.1|libfontconfig\.so\.1|libfreetype\.so\.6|libharfbuzz\.so\.0|'
system+='libdbus-1\.so\.3)$'
declare -A bundled=()
where() {
    local dir
    for dir in "$qt/lib" "$root/usr/lib/x86_64-linux-gnu" "$root/lib/x86_64-linux-gnu"; do
        [ -e "$dir/$1" ] && { echo "$dir/$1"; return 0; }
    done
    return 1
}
queue=("$appdir"/usr/bin/* "$appdir"/usr/plugins/*/*.so)
mkdir -p "$appdir/usr/lib"
while [ ${#queue[@]} -gt 0 ]; do
    elf=${queue[0]}
    queue=("${queue[@]:1}")
    head -c 4 "$elf" | grep -q ELF || continue
    for soname in $(patchelf --print-needed "$elf"); do
        [[ $soname =~ $system ]] || [ -n "${bundled[$soname]:-}" ] && continue
        path=$(where "$soname") || { echo "$elf needs $soname, which Debian 11 here has not" >&2; exit 1; }
        bundled[$soname]=$path
        install -m 644 "$(readlink -f "$path")" "$appdir/usr/lib/$soname"
        queue+=("$appdir/usr/lib/$soname")
    done
done
# DT_RPATH, not CMake's DT_RUNPATH: only it comes before the LD_LIBRARY_PATH Steam sets.
for program in "$appdir"/usr/bin/*; do
    head -c 4 "$program" | grep -q ELF || continue
    patchelf --force-rpath --set-rpath '$ORIGIN/../lib' "$program"
done
for lib in "$appdir"/usr/lib/*.so*; do patchelf --force-rpath --set-rpath '$ORIGIN' "$lib"; done
for plugin in "$appdir"/usr/plugins/*/*.so; do
    patchelf --force-rpath --set-rpath '$ORIGIN/../../lib' "$plugin"
done

# The start script as AppRun and as each program's name: copies, as exFAT holds no links.
install -m 755 packaging/start.sh "$appdir/AppRun"
for program in "$appdir"/usr/bin/*; do
    [ -x "$program" ] && [ -f "$program" ] && install -m 755 packaging/start.sh "$appdir/${program##*/}"
done
cp "$appdir/usr/share/applications/velmora.desktop" "$appdir/velmora.desktop"
cp "$appdir/usr/share/icons/hicolor/256x256/apps/velmora.png" "$appdir/velmora.png"

# Every bundled library's licence, package and source.
cp LICENSE THIRD-PARTY-NOTICES.txt "$appdir/"
mkdir -p "$appdir/licenses/debian"
cp licenses/LGPL-3.0.txt licenses/GPL-3.0.txt "$appdir/licenses/"
cp "$qt"/share/doc/*.copyright "$appdir/licenses/debian/"
packages=()
for soname in "${!bundled[@]}"; do
    case ${bundled[$soname]} in "$qt"/*) continue ;; esac
    owner=$(dpkg-query --admindir="$root/var/lib/dpkg" -S "*/$soname" 2>/dev/null | head -n 1)
    [ -n "$owner" ] || { echo "no Debian package holds $soname" >&2; exit 1; }
    packages+=("${owner%%:*}")
done
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)
{
    echo "Qt $(sed -n 's/^qt6-base=\([0-9.]*\).*/\1/p' "$qt/share/doc/SOURCES.txt") in usr/lib and usr/plugins"
    echo "is built on Debian 11 from Debian 12's source packages, with their patches:"
    sed 's/^/    /; s/=/ /' "$qt/share/doc/SOURCES.txt"
    echo "(\"apt-get source PACKAGE=VERSION\" on Debian 12 fetches each)."
    echo
    echo "The other libraries in usr/lib, as Debian 11 built them, by Debian package."
    echo "\"apt-get source PACKAGE=VERSION\" on Debian 11 fetches the source of each."
    echo
    for package in "${packages[@]}"; do
        dpkg-query --admindir="$root/var/lib/dpkg" -W \
            -f='${binary:Package} ${Version} (source: ${source:Package} ${source:Version})\n' "$package"
        cp -L "$root/usr/share/doc/${package%%:*}/copyright" "$appdir/licenses/debian/${package%%:*}.copyright"
    done
} >"$appdir/licenses/debian/PACKAGES.txt"

# Nothing of the builder's in the tarball: order, owner, times, umask, gzip's name and time.
tar -C "$tarball_build/appdir" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" \
    --mode=u+w,go-w,a+rX --format=gnu -cf - "$name" | gzip -9 -n >"$out/$name.tar.gz"
echo "$name: ${#bundled[@]} libraries bundled, $(du -sh "$appdir" | cut -f1) unpacked"
scripts/update-sums.sh "$out" "$version"
