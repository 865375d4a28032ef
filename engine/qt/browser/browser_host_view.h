// Engine-internal interface between browsers and the Views layer that shows
// them: a CefBrowserView creates its browser inside its own widget through
// CreateHostedBrowser and hears about closing and popups through
// BrowserViewHost.
#ifndef CEFQT_BROWSER_BROWSER_HOST_VIEW_H_
#define CEFQT_BROWSER_BROWSER_HOST_VIEW_H_

#include <QWidget>

#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_request_context.h"
#include "include/cef_values.h"

class QWebEngineView;

namespace cefqt {

// Implemented by the views layer for each browser it hosts. UI thread.
class BrowserViewHost {
 public:
  virtual ~BrowserViewHost() = default;
  // The close sequence reached DoClose and the client returned false: close
  // the top-level window that holds the view (for a page's own close, only
  // when the view is its window's own: IsHostWindowOwnView).
  virtual void CloseHostWindow() = 0;
  // OnBeforeClose has run; drop every pointer to the browser and its view.
  virtual void OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) = 0;
  // The hosted browser opened a popup that the client allowed. popup_view is
  // parentless and hidden. Return true when views takes it; false lets the
  // engine show it in a default window.
  virtual bool OnPopupCreated(CefRefPtr<CefBrowser> popup,
                              QWebEngineView* popup_view,
                              CefRefPtr<CefClient> popup_client,
                              const CefBrowserSettings& settings,
                              bool is_devtools) = 0;
  // The page entered or left HTML fullscreen.
  virtual void OnPageFullscreenRequested(bool fullscreen) {}
  // The hosted browser exists, before the client's OnAfterCreated: as in
  // CEF, the view answers GetBrowser() from there on.
  virtual void OnHostedBrowserCreated(CefRefPtr<CefBrowser> browser,
                                      QWebEngineView* view) {}
  // Whether the view sits in a top-level window that CloseHostWindow() can
  // close.
  virtual bool HasHostWindow() { return true; }
  // Whether the view is the own browser view of the top-level window it
  // sits in: only then does a page's own close (window.close()) close that
  // window. A page in any other browser view (a tab, a panel, an overlay)
  // ends only its own browser, whose view's delegate hears of it through
  // OnBrowserDestroyed, so a page can't take the whole window with it.
  virtual bool IsHostWindowOwnView() { return true; }
};

struct HostedBrowser {
  CefRefPtr<CefBrowser> browser;
  QWebEngineView* view = nullptr;  // Owned by `parent` once created.
};

// Creates a browser whose page lives in a new QWebEngineView child of
// `parent`, runs the client's OnAfterCreated and loads `url`. `host` may be
// null; otherwise it must outlive the browser or be cleared with
// SetBrowserViewHost(browser, nullptr). runtime_style is what the browser
// view's delegate asked for (the default means the Chrome style). UI thread.
HostedBrowser CreateHostedBrowser(
    CefRefPtr<CefClient> client,
    const CefString& url,
    const CefBrowserSettings& settings,
    CefRefPtr<CefDictionaryValue> extra_info,
    CefRefPtr<CefRequestContext> request_context,
    QWidget* parent,
    BrowserViewHost* host,
    cef_runtime_style_t runtime_style = CEF_RUNTIME_STYLE_DEFAULT);

void SetBrowserViewHost(CefRefPtr<CefBrowser> browser, BrowserViewHost* host);

// The view of a hosted browser is being destroyed by its host before the
// browser closed: the browser finishes closing at once (OnBeforeClose).
void NotifyHostedViewDestroyed(CefRefPtr<CefBrowser> browser);

// The view of a hosted browser left its window: a close that was waiting
// for that window to go finishes at once, as the window no longer holds it.
void NotifyHostedViewRemovedFromWindow(CefRefPtr<CefBrowser> browser);

// The QWebEngineView of a browser, or null (after close).
QWebEngineView* GetBrowserWidget(CefRefPtr<CefBrowser> browser);

}  // namespace cefqt

#endif  // CEFQT_BROWSER_BROWSER_HOST_VIEW_H_
