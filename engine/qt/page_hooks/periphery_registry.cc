// Copyright (c) The Pennyloom authors. All rights reserved.

#include "page_hooks/periphery_registry.h"

#include <map>
#include <mutex>

namespace cefqt {

namespace {

// The browser reference is a strong one and keeps the browser alive until its entry is erased. The
// two QPointers own nothing and turn null when Qt destroys the page or the view.
struct Entry {
  CefRefPtr<CefBrowser> browser;
  QPointer<QWebEnginePage> page;
  QPointer<QWebEngineView> view;
};

// Written on the UI thread; read from the IO thread too.
std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::map<int, Entry>& Entries() {
  // Allocated once and not destroyed at exit, so a late reader still finds a map.
  static auto* entries = new std::map<int, Entry>();
  return *entries;
}

}  // namespace

CefRefPtr<CefBrowser> PeripheryBrowserById(int browser_id) {
  std::lock_guard<std::mutex> guard(Lock());
  auto it = Entries().find(browser_id);
  return it == Entries().end() ? nullptr : it->second.browser;
}

void PeripheryRegisterBrowser(CefRefPtr<CefBrowser> browser,
                              QWebEnginePage* page,
                              QWebEngineView* view) {
  std::lock_guard<std::mutex> guard(Lock());
  Entries()[browser->GetIdentifier()] = Entry{browser, page, view};
}

void PeripheryUnregisterBrowser(int browser_id) {
  // Holds the reference past the inner block. Releasing a last reference can run code that comes
  // back to this registry, and the mutex is not recursive.
  CefRefPtr<CefBrowser> released;
  {
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Entries().find(browser_id);
    if (it == Entries().end())
      return;
    released = it->second.browser;
    Entries().erase(it);
  }
  // |released| goes out of scope outside the lock.
}

CefRefPtr<CefBrowser> PeripheryBrowserForPage(const QWebEnginePage* page) {
  // Needed because an entry whose page is gone holds null and would match a null |page|.
  if (!page)
    return nullptr;
  std::lock_guard<std::mutex> guard(Lock());
  for (const auto& [id, entry] : Entries()) {
    if (entry.page == page)
      return entry.browser;
  }
  return nullptr;
}

QWebEnginePage* PeripheryPageForBrowser(int browser_id) {
  std::lock_guard<std::mutex> guard(Lock());
  auto it = Entries().find(browser_id);
  return it == Entries().end() ? nullptr : it->second.page.data();
}

QWebEngineView* PeripheryViewForBrowser(int browser_id) {
  std::lock_guard<std::mutex> guard(Lock());
  auto it = Entries().find(browser_id);
  return it == Entries().end() ? nullptr : it->second.view.data();
}

std::map<int, QWebEnginePage*> PeripheryAllPages() {
  // The result is a snapshot, so callers walk it without the lock.
  std::lock_guard<std::mutex> guard(Lock());
  std::map<int, QWebEnginePage*> pages;
  for (const auto& [id, entry] : Entries())
    pages[id] = entry.page.data();
  return pages;
}

}  // namespace cefqt
