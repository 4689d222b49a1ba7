#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the game in the folder that holds its clips and sound; arguments go
# to the game (./run.sh -platform wayland).
#
# The first time, or when build/ is missing or broken, it installs what is
# missing and configures and builds the game alone (not the tests: ./test.sh
# builds those). Afterwards Ninja looks whether anything changed: nothing, and
# the game starts at once; something, and only that is built again (CMake
# configures again by itself when a CMakeLists.txt changed).
set -eu
cd "$(dirname "$0")"
if [ -f build/build.ninja ] && command -v ninja >/dev/null 2>&1 &&
  plan=$(ninja -C build -n velk 2>&1); then
  case $plan in
  *"no work to do"*) ;;
  *) cmake --build build --target velk -j"$(nproc)" ;;
  esac
else
  ./tools/setup.sh velk
fi
cd media
exec ../build/velk "$@"
