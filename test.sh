#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, checks the sources' layout, builds everything (the
# game, the tests and the tools), and runs every test without a display: the
# game as it ships (build/); the checked build (build-checked/), whose compile
# commands clang-tidy checks the sources with, every test again under the
# sanitizers and the fuzz targets for 30 seconds each; and the clip module's
# tests under ThreadSanitizer (build-tsan/).
#
# Compiles go through ccache and clang-tidy skips sources it found clean
# before, so a second run (in this clone or a fresh one) repeats neither. The
# shipped build's tests, which mostly wait on clips and sound, run while the
# other two builds compile; then the other two builds' tests run together.
set -eu
cd "$(dirname "$0")"
# The sound tests start a private sound server of their own and make their
# crafted clips with ffmpeg; a desktop test runs the game among other
# programs under openbox (xprop tells when it is up) and without a window
# manager, moving the pointer and pressing keys with xdotool; the boxes are
# tried under weston, a Wayland compositor; the sources' layout is checked
# with clang-format.
./tools/install-packages.sh pulseaudio ffmpeg clang-format-14 clang-14 libclang-rt-14-dev clang-tidy-14 openbox x11-utils \
  weston xdotool
./tools/check-format.sh
./tools/setup.sh

log=build/test-run.log
./tools/ctest-all.sh build/run build >"$log" 2>&1 &
shipped=$!
tidy=""
# Whatever fails below, nothing started in the background outlives this script.
trap 'kill $shipped $tidy 2>/dev/null || true' EXIT

./tools/setup-checked.sh --configure
./tools/tidy.sh >build-checked/tidy.log 2>&1 &
tidy=$!
./tools/setup-checked.sh
./tools/setup-tsan.sh
status=0
wait "$tidy" || status=$?
tidy=""
cat build-checked/tidy.log
[ "$status" -eq 0 ]

echo "== The game as it ships (build/), run while the other builds compiled"
status=0
wait "$shipped" || status=$?
shipped=""
cat "$log"
[ "$status" -eq 0 ]

echo "== The checked build (build-checked/) and the race-checked one (build-tsan/)"
./tools/ctest-all.sh build-checked/run-all build-checked build-tsan
