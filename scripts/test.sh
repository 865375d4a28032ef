#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the tests: the groups side
# by side, each on an Xvfb display of its own. PENNYLOOM_TEST_JOBS of them at
# once; by default one for every two cores (at least two), since a group's
# browsers keep more than one core busy as they start and load.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/check-format.sh"
"$root/scripts/build.sh"
build_dir="${PENNYLOOM_BUILD_DIR:-$root/build}"
cores="$(nproc)"
jobs="${PENNYLOOM_TEST_JOBS:-$((cores > 4 ? cores / 2 : 2))}"
cd "$build_dir"
# Tests that passed only when run again (scripts/run-group.sh), named after
# the run whatever its result.
export PENNYLOOM_FLAKY_LIST="$build_dir/Testing/flaky-tests.txt"
mkdir -p "$build_dir/Testing"
: >"$PENNYLOOM_FLAKY_LIST"
status=0
ctest --output-on-failure --timeout 900 -j "$jobs" "$@" || status=$?
if [ -s "$PENNYLOOM_FLAKY_LIST" ]; then
  echo "Tests that failed, then passed when run again:"
  sed 's/^/  /' "$PENNYLOOM_FLAKY_LIST"
fi
exit "$status"
