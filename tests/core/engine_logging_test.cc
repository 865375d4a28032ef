// Log lines and fatal checks.

#include <algorithm>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"

namespace {

// Checks what the logging macros print and when they end the process. The fatal ones run inside
// EXPECT_DEATH, which executes the statement in a child process and matches its stderr against a
// regular expression. The other tests capture stderr in this process and examine the text, or
// count how often a macro evaluates its arguments.
TEST(EngineLoggingDeathTest, FailedChecksNameTheExpression) {
  EXPECT_DEATH(CHECK(1 + 1 == 3) << "arithmetic",
               "Check failed: 1 \\+ 1 == 3\\. arithmetic");
  const int a = 1;
  const int b = 2;
  EXPECT_DEATH(CHECK_EQ(a, b), "Check failed: a == b \\(1 vs\\. 2\\)");
  EXPECT_DEATH(DCHECK(a > b), "Check failed: a > b\\. ");
  EXPECT_DEATH(NOTREACHED(), "Check failed: false\\. ");
  EXPECT_DEATH(LOG(FATAL) << "stop",
               "FATAL:engine_logging_test.cc\\([0-9]+\\)\\] stop");
  // The UI thread check of a task that runs on the IO thread.
  EXPECT_DEATH(CEF_REQUIRE_IO_THREAD(),
               "Check failed: CefCurrentlyOn\\(TID_IO\\)\\. ");
}

TEST(EngineLoggingTest, LinesCarryChromiumsPrefix) {
  testing::internal::CaptureStderr();
  LOG(WARNING) << "careful " << 42;
  LOG(INFO) << "note";
  const std::string output = testing::internal::GetCapturedStderr();
  // The prefix holds process id, thread id, the date as MMDD, the time as HHMMSS with
  // microseconds, then severity, file and line.
  EXPECT_TRUE(std::regex_search(
      output,
      std::regex("\\[[0-9]+:[0-9]+:[0-9]{4}/[0-9]{6}\\.[0-9]{6}:WARNING:"
                 "engine_logging_test\\.cc\\([0-9]+\\)\\] careful 42\n")))
      << output;
  EXPECT_NE(std::string::npos, output.find(":INFO:engine_logging_test.cc("));
}

TEST(EngineLoggingTest, MessagesKeepToOneEscapedLine) {
  testing::internal::CaptureStderr();
  // What a page could put into a message: a forged second line, terminal
  // escapes, a right-to-left override, endless text.
  LOG(WARNING) << "page said: a\n[1:1:0101/000000.000000:ERROR:x.cc(1)] forged"
               << "\r\x1b[2J\x07 \xe2\x80\xae"
               << "txt.exe "
               << "\xc2\x9b" << std::string(100 * 1024, 'z');
  const std::string output = testing::internal::GetCapturedStderr();
  // The one newline counted is the one that ends the log line, so the one inside the message must
  // have become a backslash and an n.
  EXPECT_EQ(1, std::count(output.begin(), output.end(), '\n')) << output;
  EXPECT_NE(std::string::npos,
            output.find("page said: a\\n[1:1:0101/000000.000000:ERROR:x.cc(1)]"
                        " forged\\r\\x1b[2J\\x07 \\u202etxt.exe \\u009b"))
      << output.substr(0, 300);
  EXPECT_EQ(std::string::npos, output.find('\x1b'));
  // The message carries 102400 letters, so output below 20480 bytes shows that it was cut.
  EXPECT_LT(output.size(), 20u * 1024);
  EXPECT_NE(std::string::npos, output.find("more bytes)"));
}

TEST(EngineLoggingTest, PassingChecksEvaluateOnce) {
  int evaluations = 0;
  CHECK(++evaluations == 1) << "not streamed";
  CHECK_LT(evaluations++, 2);
  // The first check raises the count to 1, the second compares 1 with 2 and leaves 2. Evaluating
  // an argument twice would end higher.
  EXPECT_EQ(2, evaluations);
  // Mixed signedness compares values, not bit patterns.
  CHECK_LT(-1, 1u);
}

}  // namespace
