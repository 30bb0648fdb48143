#!/usr/bin/env bash
# Makes the Linux downloads, beside the Windows ones (build/windows, or
# VELMORA_WINDOWS_BUILD), and lists them in velmora-VERSION-SHA256SUMS.txt
# there with the Windows ones:
# - velmora-VERSION-linux-x86_64.tar.gz: one folder that runs where it is
#   unpacked on Debian 11 and later (glibc 2.31), with Qt and the libraries
#   it loads except those the system's GL driver links too; laid out as an
#   AppDir, so that appimagetool can make an AppImage of it. Built in Debian
#   11 (scripts/build-qt-linux.sh), in build/linux-tarball
#   (VELMORA_TARBALL_BUILD);
# - velmora_VERSION_amd64.deb, which uses Debian's or Ubuntu's own Qt, built
#   here on Debian 12 with Debian's build flags, in build/linux
#   (VELMORA_LINUX_BUILD).
# Both are the same bytes from the same commit, wherever the clone lies and
# whenever it was checked out: every time in them is the commit's
# (SOURCE_DATE_EPOCH, and rcc's QT_RCC_SOURCE_DATE_OVERRIDE), the tar is
# sorted with one owner, gzip stores no name or time, and the tarball is
# built at the same paths in its system. scripts/check-linux-release.sh
# tries them; scripts/check-reproducible.sh builds them twice.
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

# Modes as Debian's packages have them, whatever the builder's umask; and
# one locale whatever the builder's, with UTF-8 paths: under C, CMake and
# cpack cannot name a clone's path with Cyrillic letters.
umask 022
export LC_ALL=C.UTF-8
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH=$epoch QT_RCC_SOURCE_DATE_OVERRIDE=$epoch
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# The .deb: Debian's build flags (hardening, -z now), the clone's path
# mapped away (dpkg-buildflags leaves out its own mapping for a path with
# letters beyond ASCII), no RUNPATH.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_WERROR=ON -DVELMORA_REPRODUCIBLE=ON \
    -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
# rcc writes QT_RCC_SOURCE_DATE_OVERRIDE into what it makes, and ninja does
# not make that again when only the time changed (a build folder of an
# earlier commit, or the tests' build): made anew for every download.
find "$build" -path '*/.rcc/qrc_*.cpp' -delete
cmake --build "$build"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $build/CMakeCache.txt" >&2; exit 1; }
name=velmora-$version-linux-x86_64
mkdir -p "$out"
rm -f "$out"/velmora-*-linux-x86_64.tar.gz "$out"/velmora_*_amd64.deb
(cd "$build" && cpack -G DEB)
cp "$build/velmora_${version}_amd64.deb" "$out/"

# The tarball: built in Debian 11 with the source at /src and the build at
# /build, whatever the clone's path; Debian 12's Linguist tools run from
# /run/host (see scripts/build-qt-linux.sh).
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
# Qt's plugins that the program loads: the X11 and Wayland platforms (and
# what they load to draw and to decorate a window) and the input methods.
# PNG, which the icon is, Qt reads without a plugin.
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

# Every library those need, found by their DT_NEEDED entries, except those
# the player's system must have, and those its own GL and EGL driver (Mesa
# or NVIDIA's) links too: once one copy of a library is loaded, every later
# need of its name gets that copy, so a copy of ours older than the driver's
# breaks the driver (Debian 13's Mesa needs a libwayland-client newer than
# Debian 11's and 12's: "undefined symbol: wl_display_create_queue_with_name").
# From the system, then:
# - glibc's libraries (ld-linux, libc, libm, libdl, libpthread, librt,
#   libresolv, libutil, libanl, libmvec) and the compiler's libstdc++ and
#   libgcc_s: a system's own, which the ELFs need no newer than Debian 11's;
# - libwayland-client, -cursor, -egl and -server: Mesa's EGL and libgbm link
#   them;
# - libdrm and libgbm: the driver's own, matched to the kernel's;
# - libGL, libEGL, libGLX, libOpenGL and libGLdispatch: libglvnd, which
#   dispatches to the driver and must be the system's;
# - libX11, libX11-xcb, libXext, libXfixes, libXxf86vm and libxshmfence, and
#   libxcb with the parts of it that Mesa's GLX and EGL link (dri2, dri3,
#   glx, present, shm, sync, xfixes): every X11 system with a GL driver has
#   them, in the driver's version;
# - libexpat and libz: Mesa links them;
# - fontconfig, FreeType and HarfBuzz: they read the system's fonts and
#   font configuration, whose format follows the system's version;
# - libdbus-1: the system's bus, in its version;
# - libXcursor, which Qt's X11 platform loads by name, when there, for the
#   pointer's themed shapes (without it, X11's own): it needs libXfixes,
#   which a Debian 13 desktop may lack, and every desktop with a pointer
#   theme has it.
# What stays in the folder: Qt, xkbcommon, the XCB utility libraries Qt's X11
# platform needs that no GL driver links (icccm, image, keysyms, render-util,
# util, render, shape, xkb, xinerama), which a system need not have; and randr,
# which newer Mesa links too but Debian 11's does not, so that a Debian 11
# desktop may lack it (its protocol has not changed since 2015, so ours
# serves a newer driver as well).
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
# Each finds the others through its own RPATH, wherever the folder lies. A
# DT_RPATH, not the DT_RUNPATH that CMake gives the program: only the former
# comes before LD_LIBRARY_PATH, which Steam sets for what it starts.
for program in "$appdir"/usr/bin/*; do
    head -c 4 "$program" | grep -q ELF || continue
    patchelf --force-rpath --set-rpath '$ORIGIN/../lib' "$program"
done
for lib in "$appdir"/usr/lib/*.so*; do patchelf --force-rpath --set-rpath '$ORIGIN' "$lib"; done
for plugin in "$appdir"/usr/plugins/*/*.so; do
    patchelf --force-rpath --set-rpath '$ORIGIN/../../lib' "$plugin"
done

# The start: AppRun, as an AppImage runs it, and one script of each
# program's name (velmora for players); plain files, not links, which an SD
# card's exFAT cannot hold.
install -m 755 packaging/start.sh "$appdir/AppRun"
for program in "$appdir"/usr/bin/*; do
    [ -x "$program" ] && [ -f "$program" ] && install -m 755 packaging/start.sh "$appdir/${program##*/}"
done
cp "$appdir/usr/share/applications/velmora.desktop" "$appdir/velmora.desktop"
cp "$appdir/usr/share/icons/hicolor/256x256/apps/velmora.png" "$appdir/velmora.png"

# Our licence and notices; Qt's source packages and copyright files; each
# other bundled library's Debian 11 package, its source and its copyright
# file (with the licence texts).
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

# The same bytes from the same commit: names sorted, one owner, one time,
# modes as the install made them (not the umask's), no name or time in
# gzip's header.
tar -C "$tarball_build/appdir" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" \
    --mode=u+w,go-w,a+rX --format=gnu -cf - "$name" | gzip -9 -n >"$out/$name.tar.gz"
echo "$name: ${#bundled[@]} libraries bundled, $(du -sh "$appdir" | cut -f1) unpacked"
scripts/update-sums.sh "$out" "$version"
