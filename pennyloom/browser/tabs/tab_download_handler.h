// The downloads of a window's tabs: saved as a window's own browser saves
// them (ClientDownloadHandler), and while a download's save question waits
// for the user, its tab shows that its page asks, as it does for a page's
// dialog: the question shows once the user goes to that tab.

#ifndef PENNYLOOM_BROWSER_TABS_TAB_DOWNLOAD_HANDLER_H_
#define PENNYLOOM_BROWSER_TABS_TAB_DOWNLOAD_HANDLER_H_

#include "include/base/cef_weak_ptr.h"
#include "include/cef_download_handler.h"
#include "pennyloom/browser/client/client_download_handler.h"

namespace client {

class PennyloomTabManager;

class TabDownloadHandler : public CefDownloadHandler {
 public:
  // Downloads can end after the window and its tab manager went: the
  // manager is held weakly.
  explicit TabDownloadHandler(base::WeakPtr<PennyloomTabManager> tab_manager);

  // CefDownloadHandler:
  bool CanDownload(CefRefPtr<CefBrowser> browser,
                   const CefString& url,
                   const CefString& request_method) override;
  // The save question is asked when the handler continues with the dialog,
  // and answered by the next update of the download, which the engine sends
  // once the user has answered.
  bool OnBeforeDownload(CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefDownloadItem> download_item,
                        const CefString& suggested_name,
                        CefRefPtr<CefBeforeDownloadCallback> callback) override;
  void OnDownloadUpdated(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefDownloadItem> download_item,
                         CefRefPtr<CefDownloadItemCallback> callback) override;

 private:
  const base::WeakPtr<PennyloomTabManager> tab_manager_;
  const CefRefPtr<ClientDownloadHandler> saver_;

  IMPLEMENT_REFCOUNTING(TabDownloadHandler);
  DISALLOW_COPY_AND_ASSIGN(TabDownloadHandler);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_TABS_TAB_DOWNLOAD_HANDLER_H_
