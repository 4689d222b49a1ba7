#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures one build folder with Ninja (and ccache, see cmake/ccache.cmake):
#
#   ./tools/configure.sh <folder> [cmake options]
#
# A folder configured earlier with another generator is emptied first, since
# CMake cannot switch a build folder's generator.
set -eu
cd "$(dirname "$0")/.."
folder=$1
shift
if [ -f "$folder/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$folder/CMakeCache.txt"; then
  echo "$folder was made with another generator: building it again with Ninja"
  rm -rf "$folder"
fi
cmake -S . -B "$folder" -G Ninja "$@" >/dev/null
