#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the game alone (not the tests: ./test.sh
# builds those), and starts it in the folder that holds its clips and sound.
set -eu
cd "$(dirname "$0")"
./tools/setup.sh velk
cd media
exec ../build/velk
