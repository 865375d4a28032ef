#ifndef PENNYLOOM_TESTS_DATA_DATA_TEST_UTIL_H_
#define PENNYLOOM_TESTS_DATA_DATA_TEST_UTIL_H_

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/file_util.h"
#include "support/kept_writes_text.h"
#include "support/temp_home.h"

namespace client::testing {

// Gives each test a fresh temporary HOME. The managers are process-wide
// singletons that compute their folders from HOME at every call, so pointing
// HOME elsewhere and reopening the database (or, for the profile manager,
// resetting it) gives each test its own files.
class TempHomeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& home() const { return home_; }
  std::filesystem::path AppSupportDir() const;
  std::filesystem::path HistoryDbPath() const;

  // Opens the "Default" profile's database under the temporary HOME.
  void OpenDefaultDatabase();

 private:
  std::unique_ptr<test_support::ScopedTempHome> temp_home_;
  std::filesystem::path home_;
};

// Collects what is written to standard error (where LOG lines go) while it
// lives.
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  // Stops capturing and returns the text.
  std::string Finish();

 private:
  bool finished_ = false;
};

// Starts Qt's task loop, which here is the UI thread's: the storage's
// retries and checks run on it, as in the browser. Kept for the rest of the
// test program.
void EnsureApplication();

// A second, independent connection to the same file, as another program
// would open it.
class OtherConnection {
 public:
  explicit OtherConnection(const std::string& path);
  ~OtherConnection();
  OtherConnection(const OtherConnection&) = delete;
  OtherConnection& operator=(const OtherConnection&) = delete;

  void Run(const char* sql);
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// Runs one SQL statement on |db| and returns one column (the first by
// default) of every row as text ("NULL" for NULL).
std::vector<std::string> QueryColumn(sqlite3* db,
                                     const std::string& sql,
                                     int column = 0);

// Spins until the millisecond clock has moved on, so that the next row
// written gets a later time than the rows before it.
void WaitForNextMillisecond();

using test_support::KeptStatementsText;
using test_support::KeptWritesText;
using test_support::ReadFile;
using test_support::WriteFile;

}  // namespace client::testing

#endif  // PENNYLOOM_TESTS_DATA_DATA_TEST_UTIL_H_
