/*
 * Builds storage paths from HOME as plain strings, creating and checking nothing on disk; an empty
 * string means there is no path, and GetProfileDir passes that on.
 */
#include "pennyloom/browser/data/app_paths.h"

#include <climits>
#include <cstdlib>

namespace client::app_paths {

namespace {

constexpr char kAppSupportSuffix[] = "/Library/Application Support/Pennyloom";

}  // namespace

bool IsPlainFolderName(const std::string& name) {
  // NAME_MAX counts bytes, so a name in multi-byte UTF-8 reaches the limit with fewer characters.
  return !name.empty() && name.size() <= NAME_MAX && name != "." &&
         name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string GetAppSupportDir() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    return std::string();
  }
  return std::string(home) + kAppSupportSuffix;
}

std::string GetProfileDir(const std::string& name) {
  const std::string app_support_dir = GetAppSupportDir();
  if (app_support_dir.empty() || !IsPlainFolderName(name)) {
    return std::string();
  }
  return app_support_dir + "/" + name;
}

}  // namespace client::app_paths
