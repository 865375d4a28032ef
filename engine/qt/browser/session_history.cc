// A browser's session history saved as bytes and given to another browser:
// Qt's own stream form of the page's history, which only this engine reads.

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QWebEngineHistory>
#include <QWebEnginePage>

#include "browser/browser_impl.h"
#include "browser/request_impl.h"
#include "include/cef_session_history.h"
#include "include/wrapper/cef_helpers.h"

namespace {

// The engine's browser behind |browser|, while it lives.
cefqt::BrowserImpl* LiveBrowser(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefBrowser> live =
      browser ? cefqt::GetBrowserById(browser->GetIdentifier()) : nullptr;
  return static_cast<cefqt::BrowserImpl*>(live.get());
}

}  // namespace

CefRefPtr<CefBinaryValue> CefSaveBrowserHistory(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  cefqt::BrowserImpl* live = LiveBrowser(browser);
  QWebEnginePage* page = live ? live->page() : nullptr;
  if (!page || page->history()->count() == 0) {
    return nullptr;
  }
  QByteArray bytes;
  QDataStream stream(&bytes, QIODevice::WriteOnly);
  stream << *page->history();
  if (stream.status() != QDataStream::Ok || bytes.isEmpty()) {
    return nullptr;
  }
  return CefBinaryValue::Create(bytes.constData(),
                                static_cast<size_t>(bytes.size()));
}

bool CefRestoreBrowserHistory(CefRefPtr<CefBrowser> browser,
                              CefRefPtr<CefBinaryValue> history) {
  CEF_REQUIRE_UI_THREAD();
  cefqt::BrowserImpl* live = LiveBrowser(browser);
  if (!live || !history || history->GetSize() == 0) {
    return false;
  }
  QByteArray bytes(static_cast<qsizetype>(history->GetSize()), '\0');
  history->GetData(bytes.data(), history->GetSize(), 0);
  return live->RestoreHistory(bytes);
}
