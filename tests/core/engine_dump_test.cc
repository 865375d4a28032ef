// Dumps of the running process: a forked copy aborts and the system writes
// its core where its core pattern says; the caller goes on, and a second
// dump from one place waits out its interval.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "include/base/cef_dump_without_crashing.h"
#include "qt/core/dump_without_crashing.h"

namespace {

std::string ReadLine(const char* path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

class DumpTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    cefqt::SetDumpFolderForTesting(folder_.path().toStdString());
    cefqt::SetDumpObserverForTesting([this](const cefqt::DumpOutcome& o) {
      std::lock_guard<std::mutex> hold(lock_);
      outcomes_.push_back(o);
      changed_.notify_all();
    });
  }
  void TearDown() override {
    cefqt::SetDumpObserverForTesting(nullptr);
    cefqt::SetDumpFolderForTesting(std::string());
  }

  // Waits for |count| dumps' processes to end; the bound only keeps a
  // broken system from hanging the test.
  bool WaitForOutcomes(size_t count) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::minutes(2),
                             [&] { return outcomes_.size() >= count; });
  }

  QTemporaryDir folder_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<cefqt::DumpOutcome> outcomes_;
};

TEST_F(DumpTest, ACopyOfTheProcessAbortsAndTheSystemWritesItsCore) {
  ASSERT_TRUE(CefDumpWithoutCrashing(kOneDayInMilliseconds, "CoreTest",
                                     __FILE__, __LINE__));
  ASSERT_TRUE(WaitForOutcomes(1));
  const cefqt::DumpOutcome outcome = outcomes_[0];
  EXPECT_NE(getpid(), outcome.pid);
  EXPECT_EQ(SIGABRT, outcome.signal);
  EXPECT_EQ(folder_.path().toStdString(), outcome.folder);

  const std::string pattern = ReadLine("/proc/sys/kernel/core_pattern");
  EXPECT_EQ(pattern, outcome.core_pattern);
  struct rlimit limit;
  ASSERT_EQ(0, getrlimit(RLIMIT_CORE, &limit));
  if (limit.rlim_max == 0) {
    // The system allows no cores at all: the copy still ends as asked.
    EXPECT_FALSE(outcome.core_dumped);
    return;
  }
  // Cores piped to a program or sent to a fixed path are the system's to
  // keep; a plain relative name lands in the dump folder.
  if (pattern.empty() || pattern[0] == '|' || pattern[0] == '/' ||
      pattern.find('%') != std::string::npos) {
    GTEST_LOG_(INFO) << "cores go where \"" << pattern << "\" says";
    return;
  }
  EXPECT_TRUE(outcome.core_dumped);
  std::string name = pattern;
  if (ReadLine("/proc/sys/kernel/core_uses_pid") == "1")
    name += "." + std::to_string(outcome.pid);
  const std::filesystem::path core =
      std::filesystem::path(outcome.folder) / name;
  ASSERT_TRUE(std::filesystem::exists(core)) << core;
  // An ELF file of the core type.
  std::ifstream file(core, std::ios::binary);
  char header[18] = {};
  file.read(header, sizeof(header));
  EXPECT_EQ(std::string("\x7f"
                        "ELF"),
            std::string(header, 4));
  EXPECT_EQ(4, header[16]);  // ET_CORE, little-endian
  EXPECT_EQ(0, header[17]);
}

TEST_F(DumpTest, ASecondDumpFromOnePlaceWaitsItsInterval) {
  struct Case {
    long long interval_ms;
    int line;
    bool started;
  } cases[] = {{kOneDayInMilliseconds, 2000, true},
               {kOneDayInMilliseconds, 2000, false},
               {kOneDayInMilliseconds, 2001, true},
               {0, 2002, true},
               {0, 2002, true}};
  size_t started = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(c.started, CefDumpWithoutCrashing(c.interval_ms, "IntervalTest",
                                                __FILE__, c.line))
        << c.line;
    started += c.started ? 1 : 0;
  }
  ASSERT_TRUE(WaitForOutcomes(started));
  for (const cefqt::DumpOutcome& outcome : outcomes_)
    EXPECT_EQ(SIGABRT, outcome.signal);
}

}  // namespace
