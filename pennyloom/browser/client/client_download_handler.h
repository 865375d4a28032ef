// Downloads of a window's own browser and of its tabs: each one is allowed,
// saved where the user picks in the "Save As" dialog, and announced when it
// completes or fails.

#ifndef PENNYLOOM_BROWSER_CLIENT_CLIENT_DOWNLOAD_HANDLER_H_
#define PENNYLOOM_BROWSER_CLIENT_CLIENT_DOWNLOAD_HANDLER_H_

#include "include/cef_download_handler.h"

namespace client {

// Keeps no state, so it needs nothing of the client handler that owns it.
class ClientDownloadHandler : public CefDownloadHandler {
 public:
  ClientDownloadHandler() = default;

  // CefDownloadHandler:
  bool CanDownload(CefRefPtr<CefBrowser> browser,
                   const CefString& url,
                   const CefString& request_method) override;
  bool OnBeforeDownload(CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefDownloadItem> download_item,
                        const CefString& suggested_name,
                        CefRefPtr<CefBeforeDownloadCallback> callback) override;
  void OnDownloadUpdated(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefDownloadItem> download_item,
                         CefRefPtr<CefDownloadItemCallback> callback) override;

 private:
  IMPLEMENT_REFCOUNTING(ClientDownloadHandler);
  DISALLOW_COPY_AND_ASSIGN(ClientDownloadHandler);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_CLIENT_DOWNLOAD_HANDLER_H_
