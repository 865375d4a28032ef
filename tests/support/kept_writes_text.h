// Kept-writes files ("History.db-kept") made by hand, for tests of what the
// browser does with a file it did not write.
#ifndef PENNYLOOM_TESTS_SUPPORT_KEPT_WRITES_TEXT_H_
#define PENNYLOOM_TESTS_SUPPORT_KEPT_WRITES_TEXT_H_

#include <string>

namespace test_support {

// |first_line|, then |body|, then the end line that counts |count| writes,
// its checksum right.
std::string KeptWritesText(const std::string& first_line,
                           const std::string& body,
                           int count);

// A whole file in the format an older version kept: SQL statements, here
// one that empties the bookmarks.
std::string KeptStatementsText();

}  // namespace test_support

#endif  // PENNYLOOM_TESTS_SUPPORT_KEPT_WRITES_TEXT_H_
