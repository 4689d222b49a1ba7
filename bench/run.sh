#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The benchmark: installs what is missing, builds the game (build/) and the
# benchmark's own programs (build-bench/), starts a private X server and a
# session bus, and measures the game against its two floors: a Qt window with
# text controls, and the same window having decoded a picture of 1.avi with
# the clip module's FFmpeg libraries. Prints a table and exits 0 only when
# every figure meets its bar.
#
#   ./bench/run.sh [--runs N]
set -eu
cd "$(dirname "$0")/.."

# What the game needs, and what the benchmark adds: the X server, the X test
# extension's library and a session bus.
./tools/install-packages.sh xvfb libx11-dev libxtst-dev dbus-daemon

# The game exactly as ./run.sh builds it (only the program, not the tests),
# then the floors and the driver.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target velk
cmake -S bench -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-bench -j"$(nproc)"

work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display itself and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
i=0
while [ ! -s "$work/display" ]; do
  i=$((i + 1))
  if [ $i -gt 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 2
  fi
  sleep 0.1
done
display=":$(cat "$work/display")"
echo "X server on $display; the programs' output goes to build-bench/programs.log"
: >build-bench/programs.log

# A desktop session has a session bus, and Qt asks it about accessibility at
# start-up; without one, each start would try to launch a bus and fail.
status=0
DISPLAY=$display dbus-run-session -- build-bench/velkbench \
  --game "$PWD/build/velk" --floor "$PWD/build-bench/floor" --media "$PWD/media" \
  --floor-clip "$PWD/build-bench/floor_clip" --log "$PWD/build-bench/programs.log" "$@" || status=$?
exit $status
