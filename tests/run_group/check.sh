#!/usr/bin/env bash
# Runs the group runner on the fixture's tests (fixture.cc), a row of the
# table at a time: the tests a filter chooses, the status the runner must end
# with, lines its output or its report ("report: ...") must have, and texts
# neither may have.
#
#   tests/run_group/check.sh scripts/run-group.sh build/tests/run_group_fixture
set -uo pipefail
runner="$1"
fixture="$2"

always_fails="RunGroupFixture.AlwaysFails"
flaky="Once/RunGroupFlaky.FailsOnlyTheFirstTime/0"
skipped="RunGroupFixture.Skipped"

# filter | status | lines that must be there (;) | texts that must not (;)
rows=(
  "-*Crashes|1|run-group: FAILED: $always_fails failed on every try;run-group: FLAKY: $flaky failed, then passed when run again;run-group: SKIPPED: $skipped;report: flaky $flaky;report: skipped $skipped|run-group: FAILED: $flaky"
  "*Passes:*Skipped:*Flaky*|77|run-group: FLAKY: $flaky failed, then passed when run again;run-group: SKIPPED: $skipped;report: flaky $flaky;report: skipped $skipped|run-group: FAILED"
  "*Passes|0||run-group: FLAKY;run-group: SKIPPED;run-group: FAILED;report:"
  "*Crashes|1|run-group: FAILED (not retried): the executable ended with status 134 without a readable result file|running RunGroupFixture.Crashes again"
)

failures=0
for row in "${rows[@]}"; do
  IFS='|' read -r filter want_status must must_not <<<"$row"
  dir="$(mktemp -d "${TMPDIR:-/tmp}/run-group-check-XXXXXX")"
  RUN_GROUP_FIXTURE_DIR="$dir" PENNYLOOM_GROUP_REPORT="$dir/report" \
    PENNYLOOM_TEST_RETRIES=2 \
    "$runner" "$fixture" --gtest_filter="$filter" >"$dir/output" 2>&1
  status=$?
  sed 's/^/report: /' "$dir/report" >>"$dir/output" 2>/dev/null
  problems=()
  [ "$status" -eq "$want_status" ] ||
    problems+=("ended with status $status, not $want_status")
  IFS=';' read -r -a lines <<<"$must"
  for line in "${lines[@]}"; do
    grep -qxF -- "$line" "$dir/output" || problems+=("no line \"$line\"")
  done
  IFS=';' read -r -a texts <<<"$must_not"
  for text in "${texts[@]}"; do
    ! grep -qF -- "$text" "$dir/output" || problems+=("\"$text\" is there")
  done
  if [ "${#problems[@]}" -gt 0 ]; then
    failures=$((failures + 1))
    echo "--- --gtest_filter=$filter: the runner's output:"
    cat "$dir/output"
    for problem in "${problems[@]}"; do
      echo "--- --gtest_filter=$filter: $problem"
    done
  else
    echo "--gtest_filter=$filter: as it should (status $status)"
  fi
  rm -rf "$dir"
done
exit $((failures > 0))
