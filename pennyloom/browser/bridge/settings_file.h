#ifndef PENNYLOOM_BROWSER_BRIDGE_SETTINGS_FILE_H_
#define PENNYLOOM_BROWSER_BRIDGE_SETTINGS_FILE_H_

#include <string>

#include "include/cef_browser.h"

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

// The settings that the page in |sender| reads and writes: the file's, or
// for a private window a copy in memory, taken from the file when a private
// window first uses it and dropped with the process, so that nothing a
// private window stores reaches the disk.
std::string ReadSettingsFor(CefRefPtr<CefBrowser> sender);

}  // namespace client::pennyloom_http

#endif  // PENNYLOOM_BROWSER_BRIDGE_SETTINGS_FILE_H_
