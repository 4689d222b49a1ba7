#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program on an X server of its own: a private Xvfb on a free
# display, which the server picks and reports (-displayfd). Exits 77 (skipped)
# only when Xvfb is not installed.
#
#   with_xvfb.sh [--window-manager] program [arguments]
#
# With --window-manager, openbox manages the server's windows, as a desktop's
# window manager would: it stacks and focuses them by its own rules, which
# is what a test of the game among other programs needs. The program then
# finds VELK_TEST_WINDOW_MANAGER set.
set -eu
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed: skipped"; exit 77; }
manager=""
if [ "${1:-}" = --window-manager ]; then
  shift
  command -v openbox >/dev/null 2>&1 || { echo "openbox is not installed: skipped"; exit 77; }
  manager=openbox
fi
dir=$(mktemp -d)
server=""
wm=""
trap '[ -z "$wm" ] || kill "$wm" 2>/dev/null || true; [ -z "$server" ] || kill "$server" 2>/dev/null || true; rm -rf "$dir"' EXIT
trap 'exit 1' INT TERM
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
read -r number <"$dir/display" || { cat "$dir/log"; exit 1; }
if [ -n "$manager" ]; then
  # No session, no configuration of the user's: openbox's own defaults.
  HOME="$dir" XDG_CONFIG_HOME="$dir" DISPLAY=":$number" openbox --sm-disable >"$dir/wm.log" 2>&1 &
  wm=$!
  # The manager is at work once it names its check window on the root.
  tries=0
  until DISPLAY=":$number" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || { cat "$dir/wm.log"; exit 1; }
    sleep 0.05
  done
  export VELK_TEST_WINDOW_MANAGER="$manager"
fi
status=0
DISPLAY=":$number" QT_QPA_PLATFORM=xcb "$@" || status=$?
exit $status
