// Copyright (c) The Pennyloom authors. All rights reserved.
//
// What the browser glue calls into the periphery of the engine: context
// menus, downloads, developer tools, permissions, authentication, certificate
// errors, renderer termination, offline mode, the SSL status of the visible
// page and the in-process test origin "https://tests/". Engine-internal.

#ifndef CEFQT_PAGE_HOOKS_PERIPHERY_HOOKS_H_
#define CEFQT_PAGE_HOOKS_PERIPHERY_HOOKS_H_

#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_navigation_entry.h"
#include "include/cef_values.h"

class QUrl;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineView;
class QWebEngineUrlRequestInfo;

namespace cefqt {

// Switches for Chromium, to be added before the web engine starts (the first
// profile or page). Reserves the test origin's loopback port. Any thread,
// before or after the application object exists.
std::vector<std::string> PeripheryChromiumSwitches();

// Stops the test origin's server thread. Call before the engine's threads
// stop.
void PeripheryShutdown();

// Once per browser, after the client's OnAfterCreated / before its
// OnBeforeClose. |view| may be null (no context menu then). UI thread.
void PeripheryAttachPage(CefRefPtr<CefBrowser> browser,
                         QWebEnginePage* page,
                         QWebEngineView* view);
void PeripheryDetachPage(int browser_id);

// Each loading change and address change of a browser's page, before the
// client hears of it: the SSL status of the visible page follows them.
// UI thread.
void PeripheryLoadingChanged(int browser_id,
                             QWebEnginePage* page,
                             const QWebEngineLoadingInfo& info);
void PeripheryAddressChanged(int browser_id,
                             const QUrl& url,
                             bool new_document);

// First thing for every request of a browser's page. True means handled: the
// request was refused (the browser is offline) or tagged for the in-process
// test origin, whose server runs the resource callbacks itself; the caller
// then runs none of its own. UI thread.
bool PeripheryInterceptRequest(QWebEngineUrlRequestInfo& info, int browser_id);

// CefBrowserHost's developer tools, in a window of their own. UI thread.
void DevToolsShow(CefRefPtr<CefBrowser> browser,
                  QWebEnginePage* page,
                  const CefPoint& inspect_element_at);
void DevToolsClose(QWebEnginePage* page);
bool DevToolsHas(QWebEnginePage* page);
// CefBrowserHost::ExecuteDevToolsMethod. Only
// "Network.emulateNetworkConditions" is understood (its "offline" flag);
// returns the message id, or 0 when the method is not supported.
int DevToolsExecuteMethod(int browser_id,
                          int message_id,
                          const CefString& method,
                          CefRefPtr<CefDictionaryValue> params);

// CefBrowserHost::GetVisibleNavigationEntry for a page; null without a page.
CefRefPtr<CefNavigationEntry> GetVisibleNavigationEntry(
    int browser_id,
    QWebEnginePage* page,
    cef_transition_type_t transition);

// Whether the browser refuses network requests (offline emulation).
bool IsBrowserOffline(int browser_id);

}  // namespace cefqt

#endif  // CEFQT_PAGE_HOOKS_PERIPHERY_HOOKS_H_
