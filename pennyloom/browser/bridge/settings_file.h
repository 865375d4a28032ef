#ifndef PENNYLOOM_BROWSER_BRIDGE_SETTINGS_FILE_H_
#define PENNYLOOM_BROWSER_BRIDGE_SETTINGS_FILE_H_

#include <string>

#include "include/cef_browser.h"

// The web application's own preferences, "settings.json": one JSON object
// per profile that the browser stores for it without interpreting the keys.
// They hold the application's account and watched items, so each profile
// has its own, in its folder.
namespace client::pennyloom_http {

// <application support>/<profile>/settings.json; empty without HOME or for a
// name that is no plain folder name. Without |profile|, the default
// profile's.
std::string GetSettingsFilePath(const std::string& profile);
std::string GetSettingsFilePath();

// The profile's file's text when it holds a JSON object (kept exactly as
// stored), otherwise "{}". The default profile's adopts a file left in the
// application-support folder itself when it has none of its own.
std::string ReadSettingsFile(const std::string& profile);
std::string ReadSettingsFile();

// Replaces the profile's file with |text| atomically, creating its folder
// when needed. False (and logged) when it could not be written; the old file
// then stays.
bool WriteSettingsFile(const std::string& profile, const std::string& text);
bool WriteSettingsFile(const std::string& text);

// The settings that the page in |sender| reads and writes: the file of the
// profile whose request context the engine made its browser with (the
// default profile's without one), or for a private window a copy in memory,
// empty when the first private window opens and dropped with the process,
// so that nothing a private window stores reaches the disk.
std::string ReadSettingsFor(CefRefPtr<CefBrowser> sender);

// The web application's signed-in account, an e-mail address; empty when
// signed out.
inline constexpr char kAccountEmailKey[] = "account.email";

// Signs the settings that the page in |sender| reads out of their account,
// as the web application does; false when they could not be written.
bool ForgetAccountOf(CefRefPtr<CefBrowser> sender);

}  // namespace client::pennyloom_http

#endif  // PENNYLOOM_BROWSER_BRIDGE_SETTINGS_FILE_H_
