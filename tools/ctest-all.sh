#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the tests of several build folders in one CTest run, so that tests that
# mostly wait on clips and sound overlap with those that keep a core busy:
#
#   ./tools/ctest-all.sh <run folder> <build folder>... [-- ctest options]
#
# The run gets two slots per core; a test labelled busy takes two of them
# (tests/CMakeLists.txt), so busy tests never outnumber the cores.
set -eu
cd "$(dirname "$0")/.."
run=$1
shift
mkdir -p "$run"
: >"$run/CTestTestfile.cmake"
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  echo "subdirs(\"$(cd "$1" && pwd)\")" >>"$run/CTestTestfile.cmake"
  shift
done
[ $# -eq 0 ] || shift
slots=$(($(nproc) * 2))
cd "$run"
exec env QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$slots" "$@"
