#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, then configures and builds the race-checked build
# into build-tsan/: Clang with ThreadSanitizer, only the clip module and its
# tests (the module's load on its thread, the clips' decoding threads, the
# audio thread, a sound server that hangs, comes back or dies).
set -eu
cd "$(dirname "$0")/.."
./tools/install-packages.sh clang-14 libclang-rt-14-dev pulseaudio
CC=clang-14 CXX=clang++-14 ./tools/configure.sh build-tsan -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-O1" -DVELK_TSAN=ON
cmake --build build-tsan -j"$(nproc)" --target velkclip test_sound_queue test_media test_bad_media
