#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every C++ source of the game, its tests and tools is laid out as
# .clang-format says; prints what differs and fails otherwise.
#
#   ./tools/check-format.sh          check
#   ./tools/check-format.sh --fix    rewrite the files in place
set -eu
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  # shellcheck disable=SC2086  # one argument per file
  exec clang-format-14 -i $files
fi
# shellcheck disable=SC2086
clang-format-14 --dry-run --Werror $files
