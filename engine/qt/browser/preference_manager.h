// The global preferences: registered with defaults at start-up and kept in a
// JSON file between runs.
#ifndef CEFQT_BROWSER_PREFERENCE_MANAGER_H_
#define CEFQT_BROWSER_PREFERENCE_MANAGER_H_

#include <map>
#include <string>

#include "include/cef_app.h"
#include "include/cef_values.h"

namespace cefqt {

// Registers the application's global preferences and loads their stored
// values from `folder` (created when missing). UI thread.
void InitializeGlobalPreferences(CefRefPtr<CefApp> app,
                                 const std::string& folder);
// Fills `prefs` with the application's request-context preferences and their
// defaults (CefBrowserProcessHandler::OnRegisterCustomPreferences).
void RegisterContextPreferences(
    std::map<std::string, CefRefPtr<CefValue>>* prefs);
// Forgets the in-memory preferences (the file stays). UI thread.
void ShutdownGlobalPreferences();

}  // namespace cefqt

#endif  // CEFQT_BROWSER_PREFERENCE_MANAGER_H_
