// The windows a browser's page opens. Asks the client's OnBeforePopup, as
// window.open asks or as the web engine wants a new window, holds the plan
// the client gave until the web engine makes that window, and makes and
// places the popup's own browser. Works through the opener's public
// interface only.
#ifndef CEFQT_BROWSER_POPUPS_H_
#define CEFQT_BROWSER_POPUPS_H_

#include <optional>
#include <string>

#include "include/cef_browser.h"
#include "include/cef_client.h"

class QWebEngineNewWindowRequest;
class QWebEnginePage;

namespace cefqt {

class BrowserImpl;

class Popups {
 public:
  explicit Popups(BrowserImpl* opener);
  Popups(const Popups&) = delete;
  Popups& operator=(const Popups&) = delete;

  // The web engine wants a window for the page (a link, window.open, the
  // context menu): opens it as the client says.
  void OnNewWindowRequested(QWebEngineNewWindowRequest& request);
  // The page's window.open asks whether a window on |target_url| may open;
  // see BrowserImpl::OnWindowOpenAsked.
  bool OnWindowOpenAsked(const std::string& target_url,
                         bool user_gesture,
                         const std::string& features);
  // A popup of the opener over |page| (new, not yet shown), in the opener's
  // request context.
  CefRefPtr<BrowserImpl> CreatePopup(CefRefPtr<CefClient> client,
                                     const CefBrowserSettings& settings,
                                     CefRefPtr<CefDictionaryValue> extra_info,
                                     const CefWindowInfo& window_info,
                                     QWebEnginePage* page);
  // Puts |popup| where the client's window info says, else into the browser
  // view's window, else into a default window; then tells its client.
  void ShowPopup(CefRefPtr<BrowserImpl> popup,
                 const CefWindowInfo& window_info,
                 bool is_devtools);

 private:
  // What the client answered for a popup it let open: where it goes and who
  // serves it.
  struct PopupPlan {
    std::string url;
    int popup_id = 0;
    CefWindowInfo window_info;
    CefRefPtr<CefClient> client;
    CefBrowserSettings settings;
    CefRefPtr<CefDictionaryValue> extra_info;
  };
  // Asks the client's OnBeforePopup; false when it cancelled the popup.
  bool AskClientForPopup(const std::string& url,
                         cef_window_open_disposition_t disposition,
                         bool user_gesture,
                         const CefPopupFeatures& features,
                         PopupPlan* plan);
  // The plan the client gave when the page's window.open asked, when it is
  // for |url|; a plan for another address is aborted.
  bool TakePreparedPopup(const std::string& url, PopupPlan* plan);
  void AbortPreparedPopup();
  // The popup |popup_id| the client let through will not open.
  void TellClientPopupAborted(int popup_id);

  BrowserImpl* const opener_;  // Owns this.
  int next_popup_id_ = 1;
  // The popup the client allowed when window.open asked, until the web
  // engine makes its window.
  std::optional<PopupPlan> prepared_popup_;
};

}  // namespace cefqt

#endif  // CEFQT_BROWSER_POPUPS_H_
