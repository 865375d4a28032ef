// Tests whose outcomes the group runner must tell apart; check.sh runs them
// through scripts/run-group.sh. Not a test group of its own.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(RunGroupFixture, Passes) {}

TEST(RunGroupFixture, Skipped) {
  GTEST_SKIP() << "skipped on purpose";
}

// A child process's line without its end comes just before gtest's own
// line about the failure, so that gtest's line doesn't start a line.
TEST(RunGroupFixture, AlwaysFails) {
  ADD_FAILURE() << "fails on every try";
  std::fflush(stdout);
  ASSERT_EQ(0, std::system("printf 'a line without its end' >&2"));
}

TEST(RunGroupFixture, Crashes) {
  std::abort();
}

// Fails the first time it runs in RUN_GROUP_FIXTURE_DIR, passes after.
class RunGroupFlaky : public testing::TestWithParam<int> {};

TEST_P(RunGroupFlaky, FailsOnlyTheFirstTime) {
  const char* dir = std::getenv("RUN_GROUP_FIXTURE_DIR");
  ASSERT_NE(nullptr, dir);
  const std::string mark = std::string(dir) + "/ran-once";
  if (!std::ifstream(mark)) {
    std::ofstream(mark) << "1";
    FAIL() << "fails the first time";
  }
}

INSTANTIATE_TEST_SUITE_P(Once, RunGroupFlaky, testing::Values(1));

}  // namespace
