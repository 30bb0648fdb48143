#!/usr/bin/env bash
# Makes the Linux downloads, beside the Windows ones (build/windows, or
# VELMORA_WINDOWS_BUILD), and lists them in velmora-VERSION-SHA256SUMS.txt
# there with the Windows ones:
# - velmora-VERSION-linux-x86_64.tar.gz: one folder that runs where it is
#   unpacked, with Qt and every library it loads except those every desktop
#   has; laid out as an AppDir, so that appimagetool can make an AppImage of
#   it;
# - velmora_VERSION_amd64.deb, which uses Debian's or Ubuntu's own Qt.
# Both come from one Release build's install rules (build/linux, or
# VELMORA_LINUX_BUILD). scripts/check-linux-release.sh tries them.
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."
build=${VELMORA_LINUX_BUILD:-build/linux}
out=${VELMORA_WINDOWS_BUILD:-build/windows}

scripts/deps.sh patchelf dpkg-dev qt6-wayland

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_WERROR=ON \
    -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF
cmake --build "$build" --target velmora velmora-cli
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $build/CMakeCache.txt" >&2; exit 1; }
name=velmora-$version-linux-x86_64
mkdir -p "$out"
rm -f "$out"/velmora-*-linux-x86_64.tar.gz "$out"/velmora_*_amd64.deb

(cd "$build" && cpack -G DEB)
cp "$build/velmora_${version}_amd64.deb" "$out/"

stage=$build/appdir
rm -rf "$stage"
appdir=$stage/$name
cmake --install "$build" --prefix "$appdir/usr" --strip

# Qt's plugins that the program loads: the X11 and Wayland platforms (and
# what they load to draw and to decorate a window), the input methods, and
# the image formats Qt reads the icon with.
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS)
for plugin in platforms/libqxcb.so xcbglintegrations/libqxcb-glx-integration.so \
    xcbglintegrations/libqxcb-egl-integration.so \
    platforms/libqwayland-generic.so platforms/libqwayland-egl.so \
    wayland-shell-integration/libxdg-shell.so wayland-shell-integration/libwl-shell-plugin.so \
    wayland-decoration-client/libbradient.so \
    wayland-graphics-integration-client/libqt-plugin-wayland-egl.so \
    platforminputcontexts/libcomposeplatforminputcontextplugin.so \
    platforminputcontexts/libibusplatforminputcontextplugin.so \
    imageformats/libqgif.so imageformats/libqico.so imageformats/libqjpeg.so; do
    install -D -m 644 "$plugins/$plugin" "$appdir/usr/plugins/$plugin"
done
# The program has Qt's Russian compiled in; Qt finds it here as well.
install -D -m 644 "$(qtpaths6 --query QT_INSTALL_TRANSLATIONS)/qtbase_ru.qm" \
    "$appdir/usr/translations/qtbase_ru.qm"
printf '[Paths]\nPrefix = ..\nPlugins = plugins\nTranslations = translations\n' \
    >"$appdir/usr/bin/qt.conf"

# Every library those need, found by their DT_NEEDED entries, except those
# every desktop has, and those that come with them (libGLX and libGLdispatch
# are libGL's own halves and must match it). libXcursor is loaded by name
# for the pointer's shapes.
system='^(ld-linux-x86-64\.so\.2|lib(c|m|dl|pthread|rt|resolv|util|anl|mvec)\.so\.[0-9]+|'
system+='libstdc\+\+\.so\.6|libgcc_s\.so\.1|libX11\.so\.6|libX11-xcb\.so\.1|libxcb\.so\.1|'
system+='libGL\.so\.1|libEGL\.so\.1|libGLX\.so\.0|libGLdispatch\.so\.0|libfontconfig\.so\.1|'
system+='libfreetype\.so\.6|libdbus-1\.so\.3)$'
declare -A where=() bundled=()
while read -r soname kind _ path; do
    [[ $kind == *x86-64* && -z ${where[$soname]:-} ]] && where[$soname]=$path
done < <(ldconfig -p | tail -n +2)
needed() { patchelf --print-needed "$1"; }
queue=("$appdir/usr/bin/velmora" "$appdir"/usr/plugins/*/*.so)
extra=(libXcursor.so.1)
mkdir -p "$appdir/usr/lib"
while [ ${#queue[@]} -gt 0 ]; do
    elf=${queue[0]}
    queue=("${queue[@]:1}")
    for soname in $(needed "$elf") "${extra[@]}"; do
        [[ $soname =~ $system ]] || [ -n "${bundled[$soname]:-}" ] && continue
        [ -n "${where[$soname]:-}" ] || { echo "$elf needs $soname, which is not here" >&2; exit 1; }
        bundled[$soname]=${where[$soname]}
        install -m 644 "$(readlink -f "${where[$soname]}")" "$appdir/usr/lib/$soname"
        queue+=("$appdir/usr/lib/$soname")
    done
    extra=()
done
# Each finds the others through its own RPATH, wherever the folder lies. A
# DT_RPATH, not the DT_RUNPATH that CMake gives the program: only the former
# comes before LD_LIBRARY_PATH, which Steam sets for what it starts.
patchelf --force-rpath --set-rpath '$ORIGIN/../lib' "$appdir/usr/bin/velmora"
for lib in "$appdir"/usr/lib/*.so*; do patchelf --force-rpath --set-rpath '$ORIGIN' "$lib"; done
for plugin in "$appdir"/usr/plugins/*/*.so; do
    patchelf --force-rpath --set-rpath '$ORIGIN/../../lib' "$plugin"
done

# The start: AppRun, as an AppImage runs it, and velmora for players; plain
# files, not links, which an SD card's exFAT cannot hold.
for start in AppRun velmora; do
    cat >"$appdir/$start" <<'SCRIPT'
#!/bin/sh
# Starts Velmora from wherever this folder lies.
here=$(dirname "$(readlink -f "$0")")
exec "$here/usr/bin/velmora" "$@"
SCRIPT
    chmod 755 "$appdir/$start"
done
cp "$appdir/usr/share/applications/velmora.desktop" "$appdir/velmora.desktop"
cp "$appdir/usr/share/icons/hicolor/256x256/apps/velmora.png" "$appdir/velmora.png"

# Our licence and notices; each bundled library's Debian package, its
# source and its copyright file (with the licence texts).
cp LICENSE THIRD-PARTY-NOTICES.txt "$appdir/"
mkdir -p "$appdir/licenses/debian"
cp licenses/LGPL-3.0.txt licenses/GPL-3.0.txt "$appdir/licenses/"
packages=()
for file in "${bundled[@]}" "$plugins"/platforms/libqxcb.so "$plugins"/platforms/libqwayland-generic.so; do
    owner=$(dpkg -S "*/${file##*/}" 2>/dev/null | head -n 1)
    [ -n "$owner" ] || { echo "no Debian package holds $file" >&2; exit 1; }
    packages+=("${owner%%:*}")
done
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)
{
    echo "Libraries in usr/lib and usr/plugins, as Debian 12 built them, by Debian package."
    echo "\"apt-get source PACKAGE=VERSION\" on Debian 12 fetches the source of each."
    echo
    for package in "${packages[@]}"; do
        dpkg-query -W -f='${binary:Package} ${Version} (source: ${source:Package} ${source:Version})\n' "$package"
        cp -L "/usr/share/doc/${package%%:*}/copyright" "$appdir/licenses/debian/${package%%:*}.copyright"
    done
} >"$appdir/licenses/debian/PACKAGES.txt"

# The same bytes from the same commit: names sorted, times the commit's.
epoch=$(git log -1 --format=%ct 2>/dev/null || date +%s)
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" \
    -czf "$out/$name.tar.gz" "$name"
echo "$name: ${#bundled[@]} libraries bundled, $(du -sh "$appdir" | cut -f1) unpacked"
scripts/update-sums.sh "$out" "$version"
