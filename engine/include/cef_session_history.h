// This engine's own addition: a browser's session history kept apart from
// the browser, so that a closed tab reopened keeps its Back list.

#ifndef CEF_INCLUDE_CEF_SESSION_HISTORY_H_
#define CEF_INCLUDE_CEF_SESSION_HISTORY_H_

#include "include/cef_browser.h"
#include "include/cef_values.h"

// |browser|'s session history (its Back and Forward entries and the one
// shown) as bytes only the engine reads. Null for a browser that is gone or
// has no entry yet. UI thread.
CefRefPtr<CefBinaryValue> CefSaveBrowserHistory(CefRefPtr<CefBrowser> browser);

// Gives |browser| the session history saved from another browser; it then
// loads the entry that was shown. False for a browser that is gone or bytes
// the engine cannot read. UI thread.
bool CefRestoreBrowserHistory(CefRefPtr<CefBrowser> browser,
                              CefRefPtr<CefBinaryValue> history);

#endif  // CEF_INCLUDE_CEF_SESSION_HISTORY_H_
