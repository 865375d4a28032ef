#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the tests (under Xvfb when
# there is no display).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/check-format.sh"
"$root/scripts/build.sh"
build_dir="${PENNYLOOM_BUILD_DIR:-$root/build}"
cd "$build_dir"
exec "$root/scripts/with-display.sh" \
  ctest --output-on-failure --timeout 900 "$@"
