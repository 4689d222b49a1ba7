#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the built game into temporary prefixes and checks what lands there:
# the exact file list, the clips and sound byte for byte, the icon sizes, the
# desktop entry and metainfo (validated), and the launcher, which is run
# against a stand-in for the game to see where it starts it and with what.
#
# Usage: install_test.sh <build dir> <source dir> <project version>
set -eu
build=$1 src=$2 version=$3

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/setup.sh installs it)"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A prefix with a space, a quote, a dollar sign and a back-quote: the launcher
# must still cd into it and run the game, and the shell must expand nothing.
prefix="$tmp/Spiele für alle/Tom's \$HOME \`id\`"
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log" >&2; fail "cmake --install into a temporary prefix"; }

# Exactly these files, nothing missing, nothing stray.
cat >"$tmp/expected" <<'EOF'
games/velk
libexec/velk/velk
libexec/velk/velkclip.so
libexec/velk/velkprint.so
share/applications/de.velk.Velk.desktop
share/doc/velk/changelog.gz
share/doc/velk/copyright
share/icons/hicolor/128x128/apps/de.velk.Velk.png
share/icons/hicolor/16x16/apps/de.velk.Velk.png
share/icons/hicolor/256x256/apps/de.velk.Velk.png
share/icons/hicolor/32x32/apps/de.velk.Velk.png
share/icons/hicolor/48x48/apps/de.velk.Velk.png
share/icons/hicolor/64x64/apps/de.velk.Velk.png
share/icons/hicolor/scalable/apps/de.velk.Velk.svg
share/man/man6/velk.6.gz
share/metainfo/de.velk.Velk.metainfo.xml
share/velk/1.avi
share/velk/2.wav
share/velk/3.avi
share/velk/4.avi
share/velk/5.avi
EOF
(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$tmp/found"
LC_ALL=C sort -o "$tmp/expected" "$tmp/expected"
diff -u "$tmp/expected" "$tmp/found" >&2 || fail "installed files differ from the list above"

for f in 1.avi 2.wav 3.avi 4.avi 5.avi; do
  cmp -s "$src/media/$f" "$prefix/share/velk/$f" || fail "share/velk/$f is not media/$f"
done
cmp -s "$src/assets/icon.svg" "$prefix/share/icons/hicolor/scalable/apps/de.velk.Velk.svg" ||
  fail "the scalable icon is not assets/icon.svg"

# The game is an ELF executable; the launcher a shell script.
[ -x "$prefix/libexec/velk/velk" ] || fail "libexec/velk/velk is not executable"
[ "$(od -An -c -N4 "$prefix/libexec/velk/velk" | tr -d ' ')" = "177ELF" ] ||
  fail "libexec/velk/velk is not an ELF program"
[ -x "$prefix/games/velk" ] || fail "games/velk is not executable"
sh -n "$prefix/games/velk" || fail "games/velk is not a valid shell script"

# Each PNG is square at the size its folder names (width and height in IHDR).
for n in 16 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${n}x${n}/apps/de.velk.Velk.png"
  [ "$(od -An -c -N4 "$png" | tr -d ' ')" = "211PNG" ] || fail "$png is not a PNG"
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }')
  [ "$dims" = "${n}x${n}" ] || fail "${n}x${n} icon is $dims"
done

# Desktop entry: valid, and pointing at the launcher and at the installed icon.
desktop="$prefix/share/applications/de.velk.Velk.desktop"
desktop-file-validate "$desktop" >"$tmp/dfv" 2>&1 || { cat "$tmp/dfv" >&2; fail "desktop entry is invalid"; }
grep -qx 'Exec=velk' "$desktop" || fail "desktop entry does not run velk"
grep -qx 'Icon=de.velk.Velk' "$desktop" || fail "desktop entry does not name the icon de.velk.Velk"
grep -qx 'Name=Die Velk!' "$desktop" || fail "desktop entry is not named Die Velk!"
grep -q '^Categories=.*KidsGame;' "$desktop" || fail "desktop entry is not in KidsGame"

# Metainfo: valid, naming the desktop entry, released at the version being built.
meta="$prefix/share/metainfo/de.velk.Velk.metainfo.xml"
appstreamcli validate --no-net "$meta" >"$tmp/asv" 2>&1 || { cat "$tmp/asv" >&2; fail "metainfo is invalid"; }
grep -q '<id>de.velk.Velk</id>' "$meta" || fail "metainfo id is not de.velk.Velk"
grep -q '<launchable type="desktop-id">de.velk.Velk.desktop</launchable>' "$meta" ||
  fail "metainfo does not name de.velk.Velk.desktop"
grep -q "<release version=\"$version\"" "$meta" ||
  fail "metainfo has no release entry for version $version (packaging/de.velk.Velk.metainfo.xml)"

# Launcher: swap the game for a stand-in that reports where it runs and with
# which arguments, then start it the way a desktop would.
cat >"$prefix/libexec/velk/velk" <<'EOF'
#!/bin/sh
pwd -P
for a in "$@"; do printf '<%s>\n' "$a"; done
EOF
chmod +x "$prefix/libexec/velk/velk"
# shellcheck disable=SC2016  # the dollar sign must reach the game unexpanded
(cd / && env -i PATH=/usr/bin:/bin CDPATH=/tmp "$prefix/games/velk" 'a b' '$HOME' '' '*') >"$tmp/ran" 2>&1 ||
  { cat "$tmp/ran" >&2; fail "the launcher did not run the game"; }
# shellcheck disable=SC2016
printf '%s\n<a b>\n<$HOME>\n<>\n<*>\n' "$(cd "$prefix/share/velk" && pwd -P)" >"$tmp/wanted"
diff -u "$tmp/wanted" "$tmp/ran" >&2 || fail "the launcher did not start the game in share/velk with the arguments as given"

# Without its data folder the launcher stops instead of starting the game
# somewhere it cannot find its clips.
mv "$prefix/share/velk" "$prefix/share/velk.weg"
if "$prefix/games/velk" >"$tmp/ran" 2>&1; then fail "the launcher ran without share/velk"; fi
grep -q '^<' "$tmp/ran" && fail "the launcher started the game without share/velk"

# Staged install, as cpack does it: the launcher names the final prefix, never
# the staging folder.
DESTDIR="$tmp/stage" cmake --install "$build" --prefix /opt/velk >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log" >&2; fail "staged cmake --install"; }
launcher="$tmp/stage/opt/velk/games/velk"
[ -x "$launcher" ] || fail "staged install has no games/velk"
grep -qx "cd '/opt/velk/share/velk' || exit 1" "$launcher" || { cat "$launcher" >&2; fail "staged launcher does not cd into /opt/velk/share/velk"; }
grep -qx "exec '/opt/velk/libexec/velk/velk' \"\$@\"" "$launcher" || { cat "$launcher" >&2; fail "staged launcher does not exec /opt/velk/libexec/velk/velk"; }
grep -qF "$tmp" "$launcher" && fail "staged launcher names the staging folder"
[ -f "$tmp/stage/opt/velk/share/velk/2.wav" ] || fail "staged install has no share/velk/2.wav"

echo "install tree OK"
