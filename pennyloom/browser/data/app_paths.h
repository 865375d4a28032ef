// Where the product keeps its files: the application-support folder in the
// user's home folder and one folder per profile in it.

#ifndef PENNYLOOM_BROWSER_DATA_APP_PATHS_H_
#define PENNYLOOM_BROWSER_DATA_APP_PATHS_H_

#include <string>

namespace client::app_paths {

// HOME + "/Library/Application Support/Pennyloom", computed afresh on every
// call. Empty when HOME is unset or empty: nothing is stored anywhere then
// (an empty HOME would put the folder at the filesystem root).
std::string GetAppSupportDir();

// Whether |name| names a folder of its own inside another: not empty, not
// "." or "..", without "/" or NUL, and short enough for the file system.
// Names read from a file are used as folder names only when they are.
bool IsPlainFolderName(const std::string& name);

// The folder of the profile |name|; empty without an application-support
// folder or for a name that is not a plain folder name.
std::string GetProfileDir(const std::string& name);

}  // namespace client::app_paths

#endif  // PENNYLOOM_BROWSER_DATA_APP_PATHS_H_
