#!/usr/bin/env bash
# Configures and builds everything into build/ (or $PENNYLOOM_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${PENNYLOOM_BUILD_DIR:-$root/build}"
build_type="${PENNYLOOM_BUILD_TYPE:-RelWithDebInfo}"
# The benchmarks build too unless PENNYLOOM_BUILD_BENCH=OFF (the test command
# leaves them out: no test runs them).
bench="${PENNYLOOM_BUILD_BENCH:-ON}"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
  -DPENNYLOOM_BUILD_BENCH="$bench" >/dev/null
# Each compile job with Qt WebEngine headers takes about 1 GiB; keep the
# machine usable on small hosts.
jobs="${PENNYLOOM_JOBS:-$(nproc)}"
cmake --build "$build_dir" -j "$jobs" "$@"
