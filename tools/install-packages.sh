#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs from Debian's archive what the game is built, tested and played
# with (on Wayland too: qt6-wayland), plus any packages named as arguments;
# only what is missing.
set -eu

packages="cmake g++ make ninja-build ccache pkg-config qt6-base-dev qt6-multimedia-dev \
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev libpulse-dev libxcb1-dev \
  fonts-dejavu-core fonts-liberation2 qt6-translations-l10n qt6-wayland xauth xvfb desktop-file-utils appstream \
  dpkg-dev lintian $*"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
