#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package with cpack into a temporary folder and checks it
# without installing it: the control fields (above all that it pulls the Qt
# libraries, the window-system plugins, FFmpeg's libraries for the clips and
# the fonts, and no GStreamer), the files and their modes, and the launcher
# inside it.
#
# Usage: deb_test.sh <build dir> <project version>
set -eu
build=$1 version=$2

fail() { echo "FAIL: $*" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

(cd "$build" && cpack -G DEB -B "$tmp/out") >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack -G DEB"; }
set -- "$tmp"/out/velk_"$version"_*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then fail "expected one velk_${version}_<arch>.deb, found: $*"; fi
deb=$1

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = velk ] || fail "package name is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "package version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer field"

# Depends, one package name a line, without version constraints.
field Depends | tr ',' '\n' | sed 's/(.*//; s/|.*//; s/[[:space:]]//g' | grep . | sort -u >"$tmp/depends"
for p in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6multimedia6 \
         libavformat59 libavcodec59 libswscale6 libswresample4 libavutil57 \
         qt6-qpa-plugins fonts-liberation2 fonts-dejavu-core; do
  grep -qx "$p" "$tmp/depends" || { field Depends >&2; fail "the package does not depend on $p"; }
done
if grep -i gstreamer "$tmp/depends" >&2; then fail "the package still depends on GStreamer"; fi

# Files and modes, as dpkg will unpack them.
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' >"$tmp/contents"
for f in ./usr/bin/velk ./usr/libexec/velk/velk; do
  grep -qx -- "-rwxr-xr-x root/root $f" "$tmp/contents" ||
    { cat "$tmp/contents" >&2; fail "$f is missing or not an executable owned by root"; }
done
grep -Eqx -- "-rw(x|-)r(x|-)-r(x|-)- root/root ./usr/libexec/velk/velkclip.so" "$tmp/contents" ||
  { cat "$tmp/contents" >&2; fail "the clip module is missing or not owned by root"; }
for f in ./usr/share/velk/1.avi ./usr/share/velk/2.wav ./usr/share/velk/3.avi \
         ./usr/share/velk/4.avi ./usr/share/velk/5.avi \
         ./usr/share/applications/de.velk.Velk.desktop \
         ./usr/share/metainfo/de.velk.Velk.metainfo.xml \
         ./usr/share/icons/hicolor/scalable/apps/de.velk.Velk.svg \
         ./usr/share/icons/hicolor/48x48/apps/de.velk.Velk.png \
         ./usr/share/icons/hicolor/256x256/apps/de.velk.Velk.png; do
  grep -qx -- "-rw-r--r-- root/root $f" "$tmp/contents" ||
    { cat "$tmp/contents" >&2; fail "$f is missing or not a readable file owned by root"; }
done
grep -q 'root/root \./usr/local/' "$tmp/contents" && fail "the package installs under /usr/local"

# The launcher inside names the final paths under /usr.
mkdir "$tmp/root"
dpkg-deb -x "$deb" "$tmp/root"
launcher="$tmp/root/usr/bin/velk"
grep -qx "cd '/usr/share/velk' || exit 1" "$launcher" || { cat "$launcher" >&2; fail "the launcher does not cd into /usr/share/velk"; }
grep -qx "exec '/usr/libexec/velk/velk' \"\$@\"" "$launcher" || { cat "$launcher" >&2; fail "the launcher does not exec /usr/libexec/velk/velk"; }

# The game finds its libraries in the system's folders, never in the build tree.
readelf -d "$tmp/root/usr/libexec/velk/velk" >"$tmp/dynamic" || fail "readelf on the packaged game"
grep -q 'NEEDED.*libQt6Widgets' "$tmp/dynamic" || fail "the packaged game does not link Qt Widgets"
if grep -E 'RPATH|RUNPATH' "$tmp/dynamic" >&2; then fail "the packaged game carries a library search path"; fi
# The game itself maps no FFmpeg library at start; its clip module does.
if grep -E 'NEEDED.*lib(avcodec|avformat|swscale)' "$tmp/dynamic" >&2; then fail "the game links FFmpeg's libraries itself"; fi
readelf -d "$tmp/root/usr/libexec/velk/velkclip.so" >"$tmp/module" || fail "readelf on the clip module"
grep -q 'NEEDED.*libavformat' "$tmp/module" || fail "the clip module does not link libavformat"
if grep -E 'RPATH|RUNPATH' "$tmp/module" >&2; then fail "the clip module carries a library search path"; fi

echo "package OK: $(basename "$deb")"
