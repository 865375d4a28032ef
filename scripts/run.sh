#!/usr/bin/env bash
# Sets up the machine, builds the browser and starts it. Arguments are passed
# to the browser, e.g. scripts/run.sh --url=https://example.com/
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" --target pennyloom
build_dir="${PENNYLOOM_BUILD_DIR:-$root/build}"
exec "$root/scripts/with-display.sh" "$build_dir/out/pennyloom" "$@"
