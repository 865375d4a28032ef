#ifndef PENNYLOOM_BROWSER_BRIDGE_SETTINGS_FILE_H_
#define PENNYLOOM_BROWSER_BRIDGE_SETTINGS_FILE_H_

#include <string>

// The web application's own preferences, "settings.json": one JSON object
// that the browser stores for it without interpreting the keys.
namespace client::pennyloom_http {

// <application support>/Default/settings.json, wherever the history database
// is; empty without HOME.
std::string GetSettingsFilePath();

// The file's text when it holds a JSON object (kept exactly as stored),
// otherwise "{}".
std::string ReadSettingsFile();

// Replaces the file with |text| atomically, creating its folder when needed.
// False (and logged) when it could not be written; the old file then stays.
bool WriteSettingsFile(const std::string& text);

}  // namespace client::pennyloom_http

#endif  // PENNYLOOM_BROWSER_BRIDGE_SETTINGS_FILE_H_
