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
  QT_QPA_PLATFORM=offscreen ./$target -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$target.work/artifacts/" \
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
