/*
 * Assembles the text, hashes it and appends an end line with the count and hash.
 */
#include "support/kept_writes_text.h"

#include <cstdint>
#include <cstdio>

namespace test_support {

std::string KeptWritesText(const std::string& first_line,
                           const std::string& body,
                           int count) {
  const std::string text = first_line + "\n" + body;
  // FNV-1a 64 of everything before the end line.
  uint64_t hash = 14695981039346656037ull;
  for (char c : text) {
    // Without the unsigned cast, a byte of 0x80 or more could be sign-extended and change the
    // upper bits of the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  // Sixteen hex digits and the terminating null.
  char hex[17];
  std::snprintf(hex, sizeof(hex), "%016llx",
                static_cast<unsigned long long>(hash));
  return text + "end " + std::to_string(count) + " " + hex + "\n";
}

// The 22 matches the length of the SQL text without its newline.
std::string KeptStatementsText() {
  return KeptWritesText("pennyloom kept history writes 1",
                        "write 0123456789abcdef0123456789abcdef 1 1\n"
                        "statement 0 22\nDELETE FROM bookmarks;\n",
                        1);
}

}  // namespace test_support
