#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, checks the sources' layout, builds everything (the
# game, the tests and the tools), and runs every test without a display:
# first the game as it ships (build/), then the checked build (build-checked/):
# clang-tidy checks the sources with its compile commands, every test runs
# again under the sanitizers and the fuzz targets run for 30 seconds each;
# then the clip module's tests under ThreadSanitizer (build-tsan/).
set -eu
cd "$(dirname "$0")"
# The sound tests start a private sound server of their own and make their
# crafted clips with ffmpeg; the sources' layout is checked with
# clang-format.
./tools/install-packages.sh pulseaudio ffmpeg clang-format-14
./tools/check-format.sh
./tools/setup.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
./tools/setup-checked.sh
./tools/tidy.sh
(cd build-checked && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
./tools/setup-tsan.sh
(cd build-tsan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
