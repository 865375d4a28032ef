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

// The folder of the profile |name|; empty without an application-support
// folder or without a name.
std::string GetProfileDir(const std::string& name);

}  // namespace client::app_paths

#endif  // PENNYLOOM_BROWSER_DATA_APP_PATHS_H_
