/*
 * Opens, raises and closes developer tools for one inspected page. Show tries three places in
 * turn: a tools browser already held in devtools_, the engine's default window if it already has
 * tools for the page, then a new popup browser or default window as the client's handler chooses.
 * Has and Close take both places into account, while CloseWithPage deals only with the tools' own
 * browser.
 */
#include "browser/browser_devtools.h"

#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include "browser/browser_impl.h"
#include "browser/popups.h"
#include "include/cef_life_span_handler.h"
#include "include/wrapper/cef_helpers.h"
#include "page_hooks/periphery_hooks.h"

namespace cefqt {

BrowserDevTools::BrowserDevTools(BrowserImpl* browser, Popups* popups)
    : browser_(browser), popups_(popups) {}

void BrowserDevTools::Show(const CefWindowInfo& window_info,
                           CefRefPtr<CefClient> client,
                           const CefBrowserSettings& settings,
                           const CefPoint& inspect_element_at) {
  CEF_REQUIRE_UI_THREAD();
  QWebEnginePage* page = browser_->page();
  if (browser_->IsClosed() || !page)
    return;
  // The point (0, 0) means no element was asked for; (0, 5) still counts as a request.
  const bool inspect = inspect_element_at.x != 0 || inspect_element_at.y != 0;
  if (devtools_ && !devtools_->IsClosed()) {
    // Already open: brought forward, the arguments are not used.
    if (QWebEngineView* tools_view = devtools_->view()) {
      QWidget* window = tools_view->window();
      window->show();
      window->raise();
      window->activateWindow();
    }
    if (inspect)
      page->triggerAction(QWebEnginePage::InspectElement);
    return;
  }
  // Drops a tools browser that has closed by itself, so its stale reference does not outlive this
  // call.
  devtools_ = nullptr;
  if (DevToolsHas(page)) {
    DevToolsShow(browser_, page, inspect_element_at);
    return;
  }

  // The client, settings and extra info default to this browser's.
  CefWindowInfo tools_info = window_info;
  CefRefPtr<CefClient> own_client = browser_->client();
  CefRefPtr<CefClient> tools_client = client ? client : own_client;
  CefBrowserSettings tools_settings = settings;
  CefRefPtr<CefDictionaryValue> extra_info;
  bool use_default_window = false;
  CefRefPtr<CefLifeSpanHandler> handler =
      own_client ? own_client->GetLifeSpanHandler() : nullptr;
  if (handler) {
    // The handler can replace the client and change the window info, settings and extra info in
    // place, so the copies are passed, not the caller's const arguments.
    handler->OnBeforeDevToolsPopup(browser_, tools_info, tools_client,
                                   tools_settings, extra_info,
                                   &use_default_window);
  }
  // The client may have closed the browser meanwhile.
  page = browser_->page();
  if (browser_->IsClosed() || !page)
    return;
  if (use_default_window) {
    DevToolsShow(browser_, page, inspect_element_at);
    return;
  }

  QWebEnginePage* tools_page = browser_->NewPopupPage();
  devtools_ = popups_->CreatePopup(tools_client, tools_settings, extra_info,
                                   tools_info, tools_page);
  // The page must be attached before InspectElement is triggered below, as that action works
  // through the attached tools.
  page->setDevToolsPage(tools_page);
  popups_->ShowPopup(devtools_, tools_info, /*is_devtools=*/true);
  if (inspect)
    page->triggerAction(QWebEnginePage::InspectElement);
}

void BrowserDevTools::Close() {
  CEF_REQUIRE_UI_THREAD();
  // The member is cleared before closing, so code that re-enters during CloseBrowser finds no open
  // tools here.
  CefRefPtr<BrowserImpl> tools = devtools_;
  devtools_ = nullptr;
  if (tools && !tools->IsClosed())
    tools->CloseBrowser(/*force_close=*/true);
  if (QWebEnginePage* page = browser_->page())
    DevToolsClose(page);
}

bool BrowserDevTools::Has() {
  CEF_REQUIRE_UI_THREAD();
  if (devtools_ && !devtools_->IsClosed())
    return true;
  QWebEnginePage* page = browser_->page();
  return page && DevToolsHas(page);
}

void BrowserDevTools::CloseWithPage() {
  CefRefPtr<BrowserImpl> tools = std::move(devtools_);
  if (tools && !tools->IsClosed())
    tools->CloseBrowser(/*force_close=*/true);
}

}  // namespace cefqt
