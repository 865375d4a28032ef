#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the tests: the groups side
# by side, each on an Xvfb display of its own (PENNYLOOM_TEST_JOBS at once,
# one a core by default).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/check-format.sh"
"$root/scripts/build.sh"
build_dir="${PENNYLOOM_BUILD_DIR:-$root/build}"
jobs="${PENNYLOOM_TEST_JOBS:-$(nproc)}"
cd "$build_dir"
exec ctest --output-on-failure --timeout 900 -j "$jobs" "$@"
