#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and starts the game in the folder that
# holds its clips and sound.
set -eu
cd "$(dirname "$0")"
./tools/setup.sh
cd media
exec ../build/velk
