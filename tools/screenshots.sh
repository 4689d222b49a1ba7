#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders every screen of the game into docs/screenshots/, without a display:
# the settings, the three levels, a next-level clip, the won screen, the
# certificate and the boxes "Fehler!", "Richtig" and the password box. The pictures come from the
# game's own windows (tools/screenshots/screenshots.cpp plays it through on
# Qt's offscreen platform), so rerun this whenever a screen changes; the
# README and the metainfo show them.
#
# Usage: ./tools/screenshots.sh [output folder, default docs/screenshots]
set -eu
cd "$(dirname "$0")/.."
out=${1:-docs/screenshots}
./tools/setup.sh velk_screenshots
mkdir -p "$out"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
QT_QPA_PLATFORM=offscreen QT_ACCESSIBILITY=0 build/tools/velk_screenshots media "$out" 2>"$log" ||
  { cat "$log" >&2; exit 1; }
