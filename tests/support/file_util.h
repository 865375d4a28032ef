// Whole-file reads and writes for test fixtures and logs.
#ifndef PENNYLOOM_TESTS_SUPPORT_FILE_UTIL_H_
#define PENNYLOOM_TESTS_SUPPORT_FILE_UTIL_H_

#include <filesystem>
#include <string>

namespace test_support {

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Replaces the file with |contents|, making its folders first.
void WriteFile(const std::filesystem::path& path, const std::string& contents);

}  // namespace test_support

#endif  // PENNYLOOM_TESTS_SUPPORT_FILE_UTIL_H_
