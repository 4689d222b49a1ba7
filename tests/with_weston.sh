#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program as a Wayland client of weston, the reference
# compositor, with its desktop shell as a Wayland desktop has one. Weston
# draws into a window of a private Xvfb, so that a test can move the pointer
# and press keys on it with xdotool as a user would: VELK_TEST_X_DISPLAY
# names that server. Exits 77 (skipped) when weston, Xvfb, xdotool or Qt's
# Wayland platform is missing.
#
#   with_weston.sh program [arguments]
set -eu
for tool in Xvfb weston xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
ls "$plugins"/platforms/libqwayland-generic.so >/dev/null 2>&1 || { echo "qt6-wayland is not installed: skipped"; exit 77; }
dir=$(mktemp -d)
server=""
compositor=""
trap '[ -z "$compositor" ] || kill "$compositor" 2>/dev/null || true; [ -z "$server" ] || kill "$server" 2>/dev/null || true; rm -rf "$dir"' EXIT
trap 'exit 1' INT TERM
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
read -r number <"$dir/display" || { cat "$dir/log"; exit 1; }
mkdir -m 700 "$dir/run"
# No configuration of the user's: weston's own defaults, its window at the
# server's top left corner, one output of 1024 x 768 at scale 1.
HOME="$dir" XDG_CONFIG_HOME="$dir" XDG_RUNTIME_DIR="$dir/run" DISPLAY=":$number" \
  weston --backend=x11-backend.so --width=1024 --height=768 --socket=wayland-velk --idle-time=0 \
  >"$dir/weston.log" 2>&1 &
compositor=$!
# The compositor is at work once its desktop shell has drawn its panel.
tries=0
until [ -S "$dir/run/wayland-velk" ] && grep -q "launching.*desktop-shell" "$dir/weston.log" 2>/dev/null; do
  tries=$((tries + 1))
  [ "$tries" -lt 200 ] || { cat "$dir/weston.log"; exit 1; }
  sleep 0.05
done
sleep 0.5
status=0
XDG_RUNTIME_DIR="$dir/run" WAYLAND_DISPLAY=wayland-velk QT_QPA_PLATFORM=wayland VELK_TEST_X_DISPLAY=":$number" \
  "$@" || status=$?
exit $status
