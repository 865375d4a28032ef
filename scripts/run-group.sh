#!/usr/bin/env bash
# Runs one test group, a gtest executable with its arguments, on an Xvfb
# display of its own, then runs each test that failed again, alone and on
# a fresh display, up to PENNYLOOM_TEST_RETRIES more times (2 by default).
#
# What each test did is read from gtest's own result file
# (--gtest_output=json), never from the output, where a child process's
# line without its end can hide gtest's. The group fails when a test failed
# on every try, and also when the file is missing or can't be read (the
# executable ended before its tests had all run: a crash, an abort), when
# it counts failures it doesn't list, or when the executable failed without
# a test failing (a test environment, a sanitizer at exit): none of these
# is retried. It passes when every test passed once, ending with status
# 77 (ctest's "Skipped" for the group) when a test skipped itself.
#
# Each test that needed another try ("FLAKY") and each skipped test is
# named at the end of the output and, when PENNYLOOM_GROUP_REPORT names a
# file, written to it ("flaky NAME", "skipped NAME"): ctest lists those
# files after its summary (tests/CMakeLists.txt), so they stay in sight
# while ctest shows no passing group's output.
#
# Windowed tests depend on a window manager, an X server and renderers that
# a busy machine can slow past any wait a test sets; a browser's test
# launcher retries them for that reason.
#
#   scripts/run-group.sh build/out/e2e_tests --gtest_filter='Download*'
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
retries="${PENNYLOOM_TEST_RETRIES:-2}"
report="${PENNYLOOM_GROUP_REPORT:-}"
skipped_status=77
work="$(mktemp -d "${TMPDIR:-/tmp}/pennyloom-group-XXXXXX")"
trap 'rm -rf "$work"' EXIT

if ! command -v python3 >/dev/null; then
  echo "run-group: python3 is needed to read gtest's results" \
    "(scripts/setup.sh installs it)" >&2
  exit 1
fi
if [ -n "$report" ]; then
  mkdir -p "$(dirname "$report")" && : >"$report"
fi

# Runs the group's command with the arguments given, on a display of its
# own, gtest writing its results to $work/results.json; then reads them
# into $work/outcomes ("passed NAME", "failed NAME", "skipped NAME",
# "outside"). Sets |status| to the command's exit status; fails when the
# results can't be read.
run_and_read() {
  rm -f "$work/results.json" "$work/outcomes"
  "$root/scripts/with-display.sh" --own "$@" \
    "--gtest_output=json:$work/results.json"
  status=$?
  python3 "$root/scripts/gtest_results.py" "$work/results.json" \
    >"$work/outcomes"
}

# The names of the tests with |outcome| in $work/outcomes.
tests_that() {
  sed -n "s/^$1 //p" "$work/outcomes"
}

# Fails the group with |message|.
fail_group() {
  echo "run-group: FAILED (not retried): $*"
  exit 1
}

if ! run_and_read "$@"; then
  fail_group "the executable ended with status $status without a" \
    "readable result file"
fi
mapfile -t failed < <(tests_that failed)
mapfile -t skipped < <(tests_that skipped)
if grep -q '^outside$' "$work/outcomes"; then
  fail_group "a failure outside any test (a test environment's)"
fi
if [ "${#failed[@]}" -eq 0 ] && [ "$status" -ne 0 ]; then
  fail_group "the executable ended with status $status though no test" \
    "failed"
fi
# gtest ends with 1 when a test failed; any other status is something a
# retry of the test can't answer for.
if [ "${#failed[@]}" -gt 0 ] && [ "$status" -ne 1 ]; then
  fail_group "the executable ended with status $status (${#failed[@]}" \
    "tests failed)"
fi

# Each retry runs the test alone: no shard, and its own filter after the
# group's (gtest takes the last one given). It passes when the test ran,
# alone, and passed.
passes_alone() {
  (
    unset GTEST_TOTAL_SHARDS GTEST_SHARD_INDEX
    run_and_read "$@" --gtest_filter="$test" >"$work/retry.log" 2>&1 &&
      [ "$status" -eq 0 ] &&
      [ "$(cat "$work/outcomes")" = "passed $test" ]
  )
}

flaky=()
still_failing=()
for test in "${failed[@]}"; do
  ok=false
  for ((try = 1; try <= retries; try++)); do
    echo "run-group: running $test again ($try of $retries)"
    if passes_alone "$@"; then
      ok=true
      break
    fi
    cat "$work/retry.log"
  done
  if $ok; then
    flaky+=("$test")
  else
    still_failing+=("$test")
  fi
done

for test in "${skipped[@]}"; do
  echo "run-group: SKIPPED: $test"
  [ -z "$report" ] || echo "skipped $test" >>"$report"
done
for test in "${flaky[@]}"; do
  echo "run-group: FLAKY: $test failed, then passed when run again"
  [ -z "$report" ] || echo "flaky $test" >>"$report"
done
for test in "${still_failing[@]}"; do
  echo "run-group: FAILED: $test failed on every try"
done
if [ "${#still_failing[@]}" -gt 0 ]; then
  exit 1
fi
if [ "${#skipped[@]}" -gt 0 ]; then
  exit "$skipped_status"
fi
exit 0
