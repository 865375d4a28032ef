// Copyright (c) The Pennyloom authors. All rights reserved.
//
// The browsers the periphery layer is attached to, by identifier and by page.

#ifndef CEFQT_PAGE_HOOKS_PERIPHERY_REGISTRY_H_
#define CEFQT_PAGE_HOOKS_PERIPHERY_REGISTRY_H_

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <map>

#include "include/cef_browser.h"

namespace cefqt {

// Any thread.
CefRefPtr<CefBrowser> PeripheryBrowserById(int browser_id);

// UI thread.
void PeripheryRegisterBrowser(CefRefPtr<CefBrowser> browser,
                              QWebEnginePage* page,
                              QWebEngineView* view);
void PeripheryUnregisterBrowser(int browser_id);
CefRefPtr<CefBrowser> PeripheryBrowserForPage(const QWebEnginePage* page);
QWebEnginePage* PeripheryPageForBrowser(int browser_id);
QWebEngineView* PeripheryViewForBrowser(int browser_id);
// Every registered browser's id with its page (null once the page is gone).
std::map<int, QWebEnginePage*> PeripheryAllPages();

}  // namespace cefqt

#endif  // CEFQT_PAGE_HOOKS_PERIPHERY_REGISTRY_H_
