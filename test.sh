#!/bin/sh
# Installs what is missing, builds, and runs every test without a display.
set -eu
cd "$(dirname "$0")"
./tools/setup.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
