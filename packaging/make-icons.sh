#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the program icon assets/icon.svg into the PNG sizes that desktops
# look up in the hicolor theme, so the build itself needs no SVG tools:
#
#   assets/icon.svg -> packaging/icons/<N>/de.velk.Velk.png   for N in 16 32 48 64 128 256
#
# The icon is drawn on a 32 x 32 grid with crisp edges; rsvg-convert keeps them
# crisp at every size. Reruns give identical files.
#
# Needs (Debian 12): librsvg2-bin (rsvg-convert).
# Usage: sh packaging/make-icons.sh   (from anywhere)
set -eu
cd "$(dirname "$0")"
for n in 16 32 48 64 128 256; do
  mkdir -p "icons/$n"
  rsvg-convert --width "$n" --height "$n" -o "icons/$n/de.velk.Velk.png" ../assets/icon.svg
  # Check what a desktop will see: a PNG of exactly N x N pixels.
  size=$(file -b "icons/$n/de.velk.Velk.png")
  case "$size" in
    "PNG image data, $n x $n,"*) ;;
    *) echo "icons/$n/de.velk.Velk.png: unexpected $size" >&2; exit 1 ;;
  esac
done
echo "icons written to $(pwd)/icons"
