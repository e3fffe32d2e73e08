#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs every test of one preset (default: dev), after installing
# what that preset needs (scripts/install-deps.sh). The build shows its
# progress; the tests end in a short summary: each test program's counts and
# each failure in full. The whole test log is kept in
# build/<preset>/Testing/ctest.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
preset=${1:-dev}
case $preset in
  asan) group=asan ;;
  windows32) group=windows32 ;;
  windows*) group=windows ;;
  *) group=test ;;
esac
scripts/install-deps.sh "$group"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

log=build/$preset/Testing/ctest.log
mkdir -p "$(dirname "$log")"
echo "running the tests of preset $preset..."
start=$SECONDS
status=0
ctest --preset "$preset" --no-tests=error -V >"$log" 2>&1 || status=$?
scripts/test-summary.awk -v preset="$preset" -v seconds=$((SECONDS - start)) -v logfile="$log" "$log"
if [ "$status" -ne 0 ] && ! grep -q '^ *[0-9]*/[0-9]* Test *#' "$log"; then
  # ctest itself failed (no tests, a discovery error): its own words.
  tail -n 20 "$log"
fi
exit "$status"
