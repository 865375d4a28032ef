/*
 * Reads and writes whole files in binary mode, so that bytes and line ends stay unchanged.
 */
#include "support/file_util.h"

#include <fstream>
#include <iterator>

namespace test_support {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // A stream that failed to open yields no characters, hence an empty string.
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteFile(const std::filesystem::path& path, const std::string& contents) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << contents;
}

}  // namespace test_support
