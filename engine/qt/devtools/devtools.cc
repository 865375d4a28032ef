// Copyright (c) The Pennyloom authors. All rights reserved.
//
// Developer tools in a window of their own, and the offline emulation that
// "Network.emulateNetworkConditions" asks for.

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <map>
#include <mutex>
#include <set>

#include "include/wrapper/cef_helpers.h"
#include "page_hooks/periphery_hooks.h"

namespace cefqt {

namespace {

// Keeps at most one tools window on record per inspected page, and a set of browser ids that count
// as offline. Showing reuses the page's window or opens one, and closing drops the record before
// the window goes. The two halves share no state: the window functions check for the UI thread,
// while the offline set is guarded by a mutex. Offline emulation only records the id here;
// IsBrowserOffline reports it.
std::map<const QWebEnginePage*, QPointer<QWebEngineView>>& DevToolsWindows() {
  static auto* windows =
      new std::map<const QWebEnginePage*, QPointer<QWebEngineView>>();
  return *windows;
}

std::mutex& OfflineLock() {
  static std::mutex lock;
  return lock;
}

std::set<int>& OfflineBrowsers() {
  static auto* browsers = new std::set<int>();
  return *browsers;
}

QWebEngineView* OpenDevToolsWindow(QWebEnginePage* page) {
  auto* window = new QWebEngineView();
  window->setAttribute(Qt::WA_DeleteOnClose);
  // The window is the parent of the tools page, so deleting the window deletes the page with it.
  auto* tools_page = new QWebEnginePage(page->profile(), window);
  window->setPage(tools_page);
  window->setWindowTitle(QStringLiteral("DevTools"));
  window->resize(900, 640);
  page->setDevToolsPage(tools_page);
  // The page may be gone when the window is destroyed, so the raw pointer serves only as a map key
  // and the QPointer guards every call on the page.
  QPointer<QWebEnginePage> inspected = page;
  QObject::connect(window, &QObject::destroyed, [inspected, page] {
    DevToolsWindows().erase(page);
    if (inspected && inspected->devToolsPage())
      inspected->setDevToolsPage(nullptr);
  });
  QObject::connect(page, &QObject::destroyed, window, &QWidget::close);
  DevToolsWindows()[page] = window;
  return window;
}

}  // namespace

void DevToolsShow(CefRefPtr<CefBrowser> browser,
                  QWebEnginePage* page,
                  const CefPoint& inspect_element_at) {
  CEF_REQUIRE_UI_THREAD();
  if (!page)
    return;
  QWebEngineView* window = DevToolsWindows()[page].data();
  if (!window)
    window = OpenDevToolsWindow(page);
  window->show();
  window->raise();
  window->activateWindow();
  if (inspect_element_at.x != 0 || inspect_element_at.y != 0) {
    // The web engine inspects the element of the last context menu, which
    // is where "inspect" is asked from.
    page->triggerAction(QWebEnginePage::InspectElement);
  }
}

void DevToolsClose(QWebEnginePage* page) {
  CEF_REQUIRE_UI_THREAD();
  auto it = DevToolsWindows().find(page);
  if (it == DevToolsWindows().end())
    return;
  // Copied out first, because erasing the entry destroys the pointer it holds.
  QPointer<QWebEngineView> window = it->second;
  DevToolsWindows().erase(it);
  if (page)
    page->setDevToolsPage(nullptr);
  if (window)
    window->close();
}

bool DevToolsHas(QWebEnginePage* page) {
  CEF_REQUIRE_UI_THREAD();
  auto it = DevToolsWindows().find(page);
  // An entry alone is not enough: its QPointer turns null once the window is deleted.
  return it != DevToolsWindows().end() && it->second;
}

int DevToolsExecuteMethod(int browser_id,
                          int message_id,
                          const CefString& method,
                          CefRefPtr<CefDictionaryValue> params) {
  // Anything but this method with a boolean "offline" is refused with 0, leaving the set
  // unchanged.
  if (method.ToString() != "Network.emulateNetworkConditions" || !params ||
      !params->HasKey("offline") || params->GetType("offline") != VTYPE_BOOL) {
    LOG(WARNING) << "DevTools method not supported: " << method.ToString();
    return 0;
  }
  const bool offline = params->GetBool("offline");
  {
    std::lock_guard<std::mutex> guard(OfflineLock());
    if (offline)
      OfflineBrowsers().insert(browser_id);
    else
      OfflineBrowsers().erase(browser_id);
  }
  static int last_generated_id = 0;
  // A caller's id of 7 comes back as 7; an id of 0 gets the next generated one, starting at 1.
  return message_id != 0 ? message_id : ++last_generated_id;
}

bool IsBrowserOffline(int browser_id) {
  std::lock_guard<std::mutex> guard(OfflineLock());
  return OfflineBrowsers().count(browser_id) > 0;
}

void ForgetOfflineState(int browser_id) {
  std::lock_guard<std::mutex> guard(OfflineLock());
  OfflineBrowsers().erase(browser_id);
}

}  // namespace cefqt
