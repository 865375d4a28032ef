// A page that rewrites its own address in a loop, in the real browser: its
// document keeps one visit, at an address the loop reached late, and the
// browser writes kilobytes a second for it, not a write per change.

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/file_util.h"
#include "support/thread_http_server.h"

namespace {

// As many address changes as the page may make: the engine lets a page make
// a few hundred every ten seconds and ignores the rest.
constexpr char kFloodPage[] = R"html(<!DOCTYPE html>
<html><head><title>Flood</title></head><body><script>
let step = 0;
setInterval(() => {
  for (let i = 0; i < 50; i++) {
    try { history.pushState({}, '', '/flood?step=' + (++step)); } catch (e) {}
  }
}, 10);
</script></body></html>)html";

// The URLs of the visits in the history at |database|, oldest first, as a
// second connection to the file reads them.
std::vector<std::string> VisitedUrls(const std::filesystem::path& database) {
  std::vector<std::string> urls;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT url FROM visits ORDER BY visit_time, id",
                           -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        urls.push_back(
            reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
      }
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return urls;
}

// The step of the loop a visit's address names; 0 for another address.
int StepOf(const std::string& url) {
  const size_t at = url.find("/flood?step=");
  return at == std::string::npos ? 0 : std::atoi(url.c_str() + at + 12);
}

// What the process |pid| has caused to be written to storage, in bytes;
// -1 when it can't be read.
int64_t BytesWritten(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string line;
  while (std::getline(io, line)) {
    if (line.starts_with("write_bytes: ")) {
      return std::stoll(line.substr(13));
    }
  }
  return -1;
}

class HistoryWritesTest : public test_support::DesktopTest {
 protected:
  HistoryWritesTest()
      : DesktopTest("history-writes", std::chrono::seconds(40)) {}

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }

  test_support::ThreadHttpServer server_;
};

TEST_F(HistoryWritesTest, APushStateLoopWritesLittleAndKeepsOneVisit) {
  ASSERT_TRUE(server_.listening());
  server_.Put("/flood", kFloodPage);
  pid_ = test_support::LaunchBrowser(
      PENNYLOOM_BINARY_PATH, display_.name(), home_,
      {"--url=" + server_.Url("/flood"), "--disable-gpu"},
      home_ / "browser.log");
  ASSERT_GT(pid_, 0);
  ASSERT_FALSE(FindWindow("Flood").empty()) << Log();
  const std::filesystem::path database =
      home_ / "Library/Application Support/Pennyloom/Default/History.db";

  // The loop runs, and its document's visit follows it.
  const auto started = std::chrono::steady_clock::now();
  int first_step = 0;
  while (first_step == 0 &&
         std::chrono::steady_clock::now() - started < std::chrono::minutes(2)) {
    const std::vector<std::string> urls = VisitedUrls(database);
    if (urls.size() == 1) {
      first_step = StepOf(urls[0]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_GT(first_step, 0) << testing::PrintToString(VisitedUrls(database))
                           << Log();

  // Ten seconds of the loop. The bound is generous: a write per change cost
  // megabytes a second.
  const int64_t before = BytesWritten(pid_);
  ASSERT_GE(before, 0);
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const int64_t written = BytesWritten(pid_) - before;
  EXPECT_LT(written, 1 << 20) << written << " bytes written in 10 s";

  // Still one visit, at an address the loop reached since.
  const std::vector<std::string> urls = VisitedUrls(database);
  ASSERT_EQ(1u, urls.size()) << testing::PrintToString(urls);
  EXPECT_GT(StepOf(urls[0]), first_step) << urls[0];
}

}  // namespace
