#!/usr/bin/env bash
# Runs one test group, a gtest executable with its arguments, on an Xvfb
# display of its own, then runs each test that failed again, alone and on
# a fresh display, up to PENNYLOOM_TEST_RETRIES more times (2 by default).
# The group passes when every test passed once; a test that needed another
# try is named at the end, so flaky tests stay in sight.
#
# Windowed tests depend on a window manager, an X server and renderers that
# a busy machine can slow past any wait a test sets; a browser's test
# launcher retries them for that reason. An executable that ends before
# its tests have all run (a crash) is not retried.
#
#   scripts/run-group.sh build/out/e2e_tests --gtest_filter='Download*'
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
retries="${PENNYLOOM_TEST_RETRIES:-2}"
log="$(mktemp "${TMPDIR:-/tmp}/pennyloom-group-XXXXXX")"
trap 'rm -f "$log"' EXIT

# Tests gtest reported as failed in |log| (the lines it prints as each ends:
# "[  FAILED  ] Suite.Name (12 ms)", or with ", where GetParam() = ..."
# before the time), one per line.
failed_tests() {
  sed -n -E 's/^\[  FAILED  \] ([^ ,]+)(, where .*)? \([0-9]+ ms\)$/\1/p' \
    "$1" | sort -u
}

"$root/scripts/with-display.sh" --own "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] && exit 0

# Without gtest's closing count the executable ended in the middle (a
# crash, an abort): what it didn't run is unknown, so nothing is retried.
failed="$(failed_tests "$log")"
if [ -z "$failed" ] || ! grep -q -E '^\[==========\] [0-9]+ tests? from .* ran\.' "$log"; then
  echo "run-group: the executable ended with status $status without" \
    "finishing its tests; not retried" >&2
  exit "$status"
fi

# Each retry runs the test alone: no shard, and its own filter after the
# group's (gtest takes the last one given).
passed_on_retry=()
still_failing=()
for test in $failed; do
  ok=false
  for ((try = 1; try <= retries; try++)); do
    echo "run-group: running $test again ($try of $retries)"
    if env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX \
      "$root/scripts/with-display.sh" --own "$@" --gtest_filter="$test" \
      >"$log" 2>&1; then
      ok=true
      break
    fi
    cat "$log"
  done
  if $ok; then
    passed_on_retry+=("$test")
  else
    still_failing+=("$test")
  fi
done

for test in "${passed_on_retry[@]}"; do
  echo "run-group: FLAKY: $test failed, then passed when run again"
  # ctest shows no passing group's output: scripts/test.sh lists these.
  if [ -n "${PENNYLOOM_FLAKY_LIST:-}" ]; then
    echo "$test" >>"$PENNYLOOM_FLAKY_LIST"
  fi
done
for test in "${still_failing[@]}"; do
  echo "run-group: FAILED: $test failed on every try"
done
[ "${#still_failing[@]}" -eq 0 ]
