#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the tests: the groups side
# by side, each on an Xvfb display of its own. PENNYLOOM_TEST_JOBS of them at
# once; by default one for every two cores (at least two), since a group's
# browsers keep more than one core busy as they start and load.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/check-format.sh"
# No test runs the benchmarks: they build with scripts/build.sh.
PENNYLOOM_BUILD_BENCH="${PENNYLOOM_BUILD_BENCH:-OFF}" "$root/scripts/build.sh"
build_dir="${PENNYLOOM_BUILD_DIR:-$root/build}"
cores="$(nproc)"
jobs="${PENNYLOOM_TEST_JOBS:-$((cores > 4 ? cores / 2 : 2))}"
cd "$build_dir"
# ctest lists the tests that passed only when run again, and those skipped,
# after its summary (scripts/run-group.sh, tests/CTestCustom.cmake.in).
exec ctest --output-on-failure --timeout 900 -j "$jobs" "$@"
