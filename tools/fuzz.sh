#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes the number conversion, the answer box and the clip module's reading
# for longer than the test run does, all three at once, in the checked build:
#
#   ./tools/fuzz.sh [seconds, default 3600]
#
# New inputs collect in build-checked/tests/fuzz/<target>.work/found. An input
# that fails is written to build-checked/tests/fuzz/<target>.work/artifacts;
# copy it into tests/fuzz/corpus/<target>/ under a name that says what it
# does, so that every test run replays it.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-3600}
./tools/setup-checked.sh
cd build-checked/tests/fuzz
pids=""
for target in fuzz_convert fuzz_zahlbox fuzz_clip; do
  # The clip's reading runs within its memory budget, with the limits of its
  # test (tests/fuzz/CMakeLists.txt).
  limits="-rss_limit_mb=4096" asan=""
  if [ $target = fuzz_clip ]; then
    limits="-rss_limit_mb=512 -malloc_limit_mb=64" asan="quarantine_size_mb=64"
  fi
  # shellcheck disable=SC2086  # the limits are several arguments
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="$asan" ./$target -max_total_time="$seconds" -timeout=10 \
    $limits -print_final_stats=1 -artifact_prefix="$target.work/artifacts/" \
    "$target.work/found" "../../../tests/fuzz/corpus/$target" >"$target.work/log" 2>&1 &
  pids="$pids $!"
done
status=0
for pid in $pids; do
  wait "$pid" || status=1
done
for target in fuzz_convert fuzz_zahlbox fuzz_clip; do
  echo "== $target"
  grep -E '^(stat::|SUMMARY|==[0-9]+==ERROR)|ERROR: libFuzzer' "$target.work/log" || true
done
exit $status
