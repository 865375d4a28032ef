/*
 * Swaps HOME for a fresh folder on construction and puts it back on destruction, with an empty
 * path_ marking that nothing was changed.
 */
#include "support/temp_home.h"

#include <cstdlib>
#include <system_error>

namespace test_support {

ScopedTempHome::ScopedTempHome(const std::string& prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  if (!mkdtemp(pattern.data())) {
    return;
  }
  path_ = pattern;
  if (const char* home = std::getenv("HOME")) {
    saved_home_ = home;
  }
  setenv("HOME", path_.c_str(), 1);
}

ScopedTempHome::~ScopedTempHome() {
  if (!made()) {
    return;
  }
  if (saved_home_) {
    setenv("HOME", saved_home_->c_str(), 1);
  } else {
    unsetenv("HOME");
  }
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace test_support
