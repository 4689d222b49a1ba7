#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs clang-tidy with the checks of .clang-tidy over the game's sources, its
# tests and tools, compiled as the checked build compiles them (its
# compile_commands.json, so the checked build is configured first); any
# finding fails.
#
#   ./tools/tidy.sh                     every source the checked build compiles
#   ./tools/tidy.sh screens/velk.cpp    the files named, always checked
#
# Without names, a source found clean before is not checked again while
# nothing it is checked with has changed (tools/tidy-changed.py says what
# that covers); rm -r ~/.cache/velk/tidy forgets every earlier result.
set -eu
cd "$(dirname "$0")/.."
./tools/install-packages.sh clang-tidy-14
if [ $# -gt 0 ]; then
  exec clang-tidy-14 -p build-checked --quiet "$@"
fi
# shellcheck disable=SC2046  # one argument per file
exec ./tools/tidy-changed.py build-checked $(git ls-files '*.cpp')
