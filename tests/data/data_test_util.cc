/*
 * Gives the data tests a temporary HOME to open the storage in, a capture of standard error, a Qt
 * application and direct SQLite access beside the managers. SetUp must make the HOME before a
 * database opens, and TearDown undoes this in reverse. A failed open, prepare or Run is a
 * non-fatal test failure, so the test goes on.
 */
#include "data_test_util.h"

#include <QCoreApplication>

#include <chrono>

#include "pennyloom/browser/data/data_notices.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"

namespace client::testing {

namespace fs = std::filesystem;

void TempHomeTest::SetUp() {
  temp_home_ =
      std::make_unique<test_support::ScopedTempHome>("pennyloom-data-test");
  // A fatal failure here makes gtest skip the test's body, so it never runs without its own HOME.
  ASSERT_TRUE(temp_home_->made());
  home_ = temp_home_->path();
  data_notices::ResetForTesting();
}

void TempHomeTest::TearDown() {
  // Closed first, while the database's folder still exists; the HOME goes last.
  PennyloomStorageManager::GetInstance()->Close();
  PennyloomProfileManager::ResetForTesting();
  temp_home_.reset();
}

fs::path TempHomeTest::AppSupportDir() const {
  return home_ / "Library" / "Application Support" / "Pennyloom";
}

fs::path TempHomeTest::HistoryDbPath() const {
  return AppSupportDir() / "Default" / "History.db";
}

void TempHomeTest::OpenDefaultDatabase() {
  // On failure this returns from the helper only; the calling test goes on unless it checks for
  // fatal failures.
  ASSERT_TRUE(
      PennyloomStorageManager::GetInstance()->InitializeForProfile("Default"));
}

StderrCapture::StderrCapture() {
  ::testing::internal::CaptureStderr();
}

StderrCapture::~StderrCapture() {
  Finish();
}

std::string StderrCapture::Finish() {
  // The destructor calls this too: after an explicit call the capture is already over, and it must
  // not be ended twice.
  if (finished_) {
    return std::string();
  }
  finished_ = true;
  return ::testing::internal::GetCapturedStderr();
}

void EnsureApplication() {
  // Static because QCoreApplication keeps references to argc and argv for as long as it lives.
  static int argc = 1;
  static char name[] = "data_tests";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    new QCoreApplication(argc, argv);
  }
}

OtherConnection::OtherConnection(const std::string& path) {
  EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
}

OtherConnection::~OtherConnection() {
  sqlite3_close(db_);
}

void OtherConnection::Run(const char* sql) {
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
}

std::vector<std::string> QueryColumn(sqlite3* db,
                                     const std::string& sql,
                                     int column) {
  std::vector<std::string> values;
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  // The statement stays null when preparing failed, and the result is then empty.
  while (statement && sqlite3_step(statement) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    values.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
  }
  sqlite3_finalize(statement);
  return values;
}

void WaitForNextMillisecond() {
  const int64_t start = GetCurrentTimeMs();
  while (GetCurrentTimeMs() == start) {
  }
}

}  // namespace client::testing
