#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs clang-tidy with the checks of .clang-tidy over the game's sources, its
# tests and tools, compiled as the checked build compiles them (its
# compile_commands.json, so tools/setup-checked.sh comes first); any finding
# fails.
#
#   ./tools/tidy.sh                     every source
#   ./tools/tidy.sh screens/velk.cpp    the files named
set -eu
cd "$(dirname "$0")/.."
./tools/install-packages.sh clang-tidy-14
if [ $# -gt 0 ]; then
  exec clang-tidy-14 -p build-checked --quiet "$@"
fi
# Each file once (the fuzz targets compile some sources again) and none of
# the build's generated ones; the benchmark's, which the checked build does
# not compile, are left out.
files=$(git ls-files '*.cpp' | sed 's|\.|\\.|g; s|^|/|; s|$|$|')
# shellcheck disable=SC2086  # one argument per file
exec run-clang-tidy-14 -p build-checked -quiet -j"$(nproc)" $files
