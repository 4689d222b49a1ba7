#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package with cpack into a temporary folder and checks it
# as a distribution would, without installing it: lintian (Debian's package
# checker), the metainfo with appstreamcli and the desktop entry with
# desktop-file-validate, the control fields (above all what it depends on:
# FFmpeg's libraries for the clip module, Qt Print Support for the print
# module, no GStreamer), the files and their modes, the hardening of the program, the launcher, the manual page and the
# changelog, the web address and maintainer configured into them; then the
# game from the unpacked package answers --version without a display.
#
# Usage: deb_test.sh <build dir> <project version> <homepage> <maintainer>
set -eu
build=$1 version=$2 homepage=$3 maintainer=$4

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in lintian appstreamcli desktop-file-validate readelf; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/install-packages.sh installs it)"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

(cd "$build" && cpack -G DEB -B "$tmp/out") >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack -G DEB"; }
set -- "$tmp"/out/velk_"$version"_*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then fail "expected one velk_${version}_<arch>.deb, found: $*"; fi
deb=$1

# lintian: every tag is shown (information and pedantic ones too); an error
# or a warning fails. A warning that is right for this package gets an
# override with its reason, never a pass here.
lintian --display-info --pedantic --fail-on error,warning "$deb" >"$tmp/lintian" 2>&1 ||
  { cat "$tmp/lintian" >&2; fail "lintian"; }
grep -v 'running with root privileges' "$tmp/lintian" || true

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = velk ] || fail "package name is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "package version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture is '$(field Architecture)'"
[ "$(field Section)" = games ] || fail "section is '$(field Section)'"
[ "$(field Homepage)" = "$homepage" ] || fail "homepage is '$(field Homepage)', not the configured $homepage"
[ "$(field Maintainer)" = "$maintainer" ] || fail "maintainer is '$(field Maintainer)', not the configured $maintainer"

# Depends, one package name a line, without version constraints: the Qt
# libraries the game and its modules link to (print support for the
# certificate's print module), what plays its clips, its fonts; not the
# packages it never loads.
field Depends | tr ',' '\n' | sed 's/(.*//; s/|.*//; s/[[:space:]]//g' | grep . | sort -u >"$tmp/depends"
for p in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libqt6multimedia6 \
         libavformat59 libavcodec59 libswscale6 libswresample4 libavutil57 libpulse0 \
         fonts-liberation2 fonts-dejavu-core qt6-translations-l10n; do
  grep -qx "$p" "$tmp/depends" || { field Depends >&2; fail "the package does not depend on $p"; }
done
if grep -i gstreamer "$tmp/depends" >&2; then fail "the package still depends on GStreamer"; fi
# The X11 plugin is in libqt6gui6; qt6-qpa-plugins holds only VNC and TUIO.
for p in qt6-qpa-plugins gstreamer1.0-libav; do
  grep -qx "$p" "$tmp/depends" && { field Depends >&2; fail "the package depends on $p, which the game never loads"; }
done

# Files and modes, as dpkg will unpack them.
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' >"$tmp/contents"
for f in ./usr/games/velk ./usr/libexec/velk/velk; do
  grep -qx -- "-rwxr-xr-x root/root $f" "$tmp/contents" ||
    { cat "$tmp/contents" >&2; fail "$f is missing or not an executable owned by root"; }
done
grep -Eqx -- "-rw(x|-)r(x|-)-r(x|-)- root/root ./usr/libexec/velk/velkclip.so" "$tmp/contents" ||
  { cat "$tmp/contents" >&2; fail "the clip module is missing or not owned by root"; }
grep -Eqx -- "-rw(x|-)r(x|-)-r(x|-)- root/root ./usr/libexec/velk/velkprint.so" "$tmp/contents" ||
  { cat "$tmp/contents" >&2; fail "the print module is missing or not owned by root"; }
for f in ./usr/share/velk/1.avi ./usr/share/velk/2.wav ./usr/share/velk/3.avi \
         ./usr/share/velk/4.avi ./usr/share/velk/5.avi \
         ./usr/share/applications/de.velk.Velk.desktop \
         ./usr/share/metainfo/de.velk.Velk.metainfo.xml \
         ./usr/share/icons/hicolor/scalable/apps/de.velk.Velk.svg \
         ./usr/share/icons/hicolor/48x48/apps/de.velk.Velk.png \
         ./usr/share/icons/hicolor/256x256/apps/de.velk.Velk.png \
         ./usr/share/man/man6/velk.6.gz \
         ./usr/share/doc/velk/copyright ./usr/share/doc/velk/changelog.gz; do
  grep -qx -- "-rw-r--r-- root/root $f" "$tmp/contents" ||
    { cat "$tmp/contents" >&2; fail "$f is missing or not a readable file owned by root"; }
done
grep -q 'root/root \./usr/local/' "$tmp/contents" && fail "the package installs under /usr/local"
grep -q 'root/root \./usr/bin/' "$tmp/contents" && fail "the package installs into /usr/bin, not /usr/games"

mkdir "$tmp/root"
dpkg-deb -x "$deb" "$tmp/root"

# Metainfo and desktop entry as installed: no error and no warning (the
# pedantic note on the capital letters of the id is shown, not failed).
appstreamcli validate --no-net --pedantic --strict "$tmp/root/usr/share/metainfo/de.velk.Velk.metainfo.xml" \
  >"$tmp/asv" 2>&1 || { cat "$tmp/asv" >&2; fail "appstreamcli validate"; }
desktop-file-validate "$tmp/root/usr/share/applications/de.velk.Velk.desktop" >"$tmp/dfv" 2>&1 ||
  { cat "$tmp/dfv" >&2; fail "desktop-file-validate"; }
grep -E 'error|warning' "$tmp/dfv" >&2 && fail "desktop-file-validate warns"

launcher="$tmp/root/usr/games/velk"

# The web address and the maintainer are the configured ones everywhere the
# package names them, and no placeholder of the build is left in its texts.
meta="$tmp/root/usr/share/metainfo/de.velk.Velk.metainfo.xml"
copyright="$tmp/root/usr/share/doc/velk/copyright"
gzip -dc "$tmp/root/usr/share/doc/velk/changelog.gz" >"$tmp/changelog"
if grep -n '@[A-Z_]*@' "$meta" "$copyright" "$tmp/changelog" "$launcher" >&2; then
  fail "a build placeholder is left in the package"
fi
grep -qxF "  <url type=\"homepage\">$homepage</url>" "$meta" || fail "the metainfo's homepage is not $homepage"
grep -o '<image[^>]*>[^<]*' "$meta" | sed 's/.*>//' >"$tmp/images"
[ -s "$tmp/images" ] || fail "the metainfo lists no screenshots"
base=${homepage%/}
grep -vF "$base/screenshots/" "$tmp/images" >&2 && fail "a screenshot of the metainfo is not under $base/screenshots/"
grep -qxF "Upstream-Contact: $maintainer" "$copyright" || fail "the copyright file's contact is not $maintainer"
grep -qxF "Source: $homepage" "$copyright" || fail "the copyright file's source is not $homepage"
grep -qF " -- $maintainer  " "$tmp/changelog" || fail "the changelog is not signed by $maintainer"

# The launcher names the final paths under /usr.
grep -qx "cd '/usr/share/velk' || exit 1" "$launcher" || { cat "$launcher" >&2; fail "the launcher does not cd into /usr/share/velk"; }
grep -qx "exec '/usr/libexec/velk/velk' \"\$@\"" "$launcher" || { cat "$launcher" >&2; fail "the launcher does not exec /usr/libexec/velk/velk"; }

# The game finds its libraries in the system's folders, never in the build
# tree, and is built with Debian's hardening: full RELRO (read-only after
# relocation, every symbol bound at start) and the stack protector.
game="$tmp/root/usr/libexec/velk/velk"
readelf -d "$game" >"$tmp/dynamic" || fail "readelf on the packaged game"
grep -q 'NEEDED.*libQt6Widgets' "$tmp/dynamic" || fail "the packaged game does not link Qt Widgets"
if grep -E 'RPATH|RUNPATH' "$tmp/dynamic" >&2; then fail "the packaged game carries a library search path"; fi
# The game itself maps no FFmpeg library at start; its clip module does.
if grep -E 'NEEDED.*lib(avcodec|avformat|swscale)' "$tmp/dynamic" >&2; then fail "the game links FFmpeg's libraries itself"; fi
# Nor Qt Print Support: its print module links it, loaded at the first print.
if grep 'NEEDED.*libQt6PrintSupport' "$tmp/dynamic" >&2; then fail "the game links Qt Print Support itself"; fi
readelf -d "$tmp/root/usr/libexec/velk/velkclip.so" >"$tmp/module" || fail "readelf on the clip module"
grep -q 'NEEDED.*libavformat' "$tmp/module" || fail "the clip module does not link libavformat"
if grep -E 'RPATH|RUNPATH' "$tmp/module" >&2; then fail "the clip module carries a library search path"; fi
readelf -d "$tmp/root/usr/libexec/velk/velkprint.so" >"$tmp/print" || fail "readelf on the print module"
grep -q 'NEEDED.*libQt6PrintSupport' "$tmp/print" || fail "the print module does not link Qt Print Support"
if grep -E 'RPATH|RUNPATH' "$tmp/print" >&2; then fail "the print module carries a library search path"; fi
grep -Eq 'FLAGS.*BIND_NOW|FLAGS_1.*NOW' "$tmp/dynamic" || fail "the packaged game is not linked with -z now"
readelf -lW "$game" | grep -q GNU_RELRO || fail "the packaged game has no RELRO segment"
readelf --dyn-syms -W "$game" | grep -q '__stack_chk_fail' || fail "the packaged game is built without the stack protector"

# The changelog and the manual page belong to this version.
gzip -dc "$tmp/root/usr/share/doc/velk/changelog.gz" | head -n 1 | grep -q "^velk ($version) " ||
  fail "the first entry of packaging/changelog is not version $version"
gzip -dc "$tmp/root/usr/share/man/man6/velk.6.gz" >"$tmp/velk.6"
grep -q "^\.TH VELK 6 .*\"velk $version\"" "$tmp/velk.6" || fail "the manual page does not name version $version"
for option in help version; do
  grep -q -- "-\\\\-$option" "$tmp/velk.6" || fail "the manual page does not describe --$option"
done

# The game from the package answers --version without a display and without
# a chosen Qt platform: it must not try to open a window.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$game" --version 2>"$tmp/err") ||
  { cat "$tmp/err" >&2; fail "velk --version from the package exited with $?"; }
[ "$out" = "velk $version" ] || fail "velk --version printed '$out', not 'velk $version'"
[ ! -s "$tmp/err" ] || { cat "$tmp/err" >&2; fail "velk --version wrote to standard error"; }

echo "package OK: $(basename "$deb")"
