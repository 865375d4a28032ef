// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

#ifndef PENNYLOOM_TESTS_BLOCKER_CONTENT_BLOCKER_TEST_UTIL_H_
#define PENNYLOOM_TESTS_BLOCKER_CONTENT_BLOCKER_TEST_UTIL_H_

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

#include "gtest/gtest.h"
#include "include/cef_parser.h"
#include "include/cef_values.h"
#include "pennyloom/browser/blocker/pennyloom_content_blocker.h"
#include "support/file_util.h"

namespace client {

// Lets tests make blockers of their own instead of sharing the process-wide
// one, and reach the helpers they check directly.
class PennyloomContentBlockerTestApi {
 public:
  // The delete runs inside this class, so a BlockerPtr can be dropped by code that could not
  // itself call the blocker's destructor.
  struct Deleter {
    void operator()(PennyloomContentBlocker* blocker) const {
      PennyloomContentBlockerTestApi::Destroy(blocker);
    }
  };
  using BlockerPtr = std::unique_ptr<PennyloomContentBlocker, Deleter>;

  // The blocker comes back uninitialised; CreateBlockerFromCurrentFiles() is what calls
  // Initialize() on it.
  static BlockerPtr Create() {
    return BlockerPtr(new PennyloomContentBlocker());
  }
  static void Destroy(PennyloomContentBlocker* blocker) { delete blocker; }
  static std::string SettingsPath(PennyloomContentBlocker* blocker) {
    return blocker->GetSettingsPath();
  }
};

using BlockerPtr = PennyloomContentBlockerTestApi::BlockerPtr;

namespace blocker_test {

using test_support::ReadFile;
using test_support::WriteFile;

// The check is not fatal: on bad input the test is marked failed and null is returned, so test
// before dereferencing.
inline CefRefPtr<CefValue> ParseJSON(const std::string& json) {
  CefRefPtr<CefValue> value = CefParseJSON(json, JSON_PARSER_RFC);
  EXPECT_TRUE(value) << "not JSON: " << json;
  return value;
}

// A temporary HOME (the settings file lives below it) and resource folder,
// removed afterwards.
class BlockerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep parallel runs apart. A parameterised name such as "Test/page"
    // holds a slash and gives nested folders, which create_directories() makes.
    root_ = std::filesystem::temp_directory_path() /
            ("blocker-test-" + std::to_string(getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers of a run that ended before TearDown() and had the same process id would otherwise
    // be read as this test's settings.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "home");
    std::filesystem::create_directories(resource_dir());
    const char* home = getenv("HOME");
    // Copied into a string because setenv() may invalidate the pointer from getenv(); nullopt
    // keeps an unset HOME distinct from an empty one.
    saved_home_ = home ? std::optional<std::string>(home) : std::nullopt;
    setenv("HOME", (root_ / "home").c_str(), 1);
  }

  void TearDown() override {
    if (saved_home_)
      setenv("HOME", saved_home_->c_str(), 1);
    else
      unsetenv("HOME");
    std::filesystem::remove_all(root_);
  }

  std::filesystem::path resource_dir() const { return root_ / "Resources"; }
  std::filesystem::path settings_path() const {
    return root_ /
           "home/Library/Application Support/Pennyloom/Default/"
           "blocker-settings.json";
  }

  // Must run before Initialize() is given this folder.
  void WriteRules(const std::string& json) {
    WriteFile(resource_dir() / "content-blocker-rules.json", json);
  }

  // A new blocker initialised from |rules|.
  BlockerPtr CreateBlocker(const std::string& rules) {
    WriteRules(rules);
    return CreateBlockerFromCurrentFiles();
  }

  // Leaves rules and settings on disk as they are, so a test can start a second blocker over what
  // an earlier one saved.
  BlockerPtr CreateBlockerFromCurrentFiles() {
    BlockerPtr blocker = PennyloomContentBlockerTestApi::Create();
    blocker->Initialize(resource_dir().string());
    return blocker;
  }

  std::filesystem::path root_;
  std::optional<std::string> saved_home_;
};

}  // namespace blocker_test
}  // namespace client

#endif  // PENNYLOOM_TESTS_BLOCKER_CONTENT_BLOCKER_TEST_UTIL_H_
