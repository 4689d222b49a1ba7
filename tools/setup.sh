#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, then configures and builds into build/: the
# targets named as arguments, or everything (the tests included) without any.
#
#   ./tools/setup.sh            everything
#   ./tools/setup.sh velk       only the game and what it loads
set -eu
cd "$(dirname "$0")/.."
./tools/install-packages.sh
./tools/configure.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ $# -eq 0 ]; then
  cmake --build build -j"$(nproc)"
else
  for target in "$@"; do
    cmake --build build -j"$(nproc)" --target "$target"
  done
fi
