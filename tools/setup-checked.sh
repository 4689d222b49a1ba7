#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, then configures and builds the checked build into
# build-checked/: Clang with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer on every program, warnings as errors, and the
# fuzz targets. Its compile commands (compile_commands.json) are what
# tools/tidy.sh checks the sources with.
#
#   ./tools/setup-checked.sh               configure and build everything
#   ./tools/setup-checked.sh --configure   configure and make the generated
#                                          sources only: enough for tidy.sh
set -eu
cd "$(dirname "$0")/.."
./tools/install-packages.sh clang-14 libclang-rt-14-dev clang-tidy-14
CC=clang-14 CXX=clang++-14 ./tools/configure.sh build-checked -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-O1" -DVELK_SANITIZE=ON -DVELK_FUZZ=ON -DVELK_FUZZ_SECONDS=30 \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_GLOBAL_AUTOGEN_TARGET=ON
if [ "${1:-}" = --configure ]; then
  exec cmake --build build-checked -j"$(nproc)" --target autogen
fi
cmake --build build-checked -j"$(nproc)"
