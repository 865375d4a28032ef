// Downloads of a browser: whether they may start, where they go, progress.

#ifndef CEF_INCLUDE_CEF_DOWNLOAD_HANDLER_H_
#define CEF_INCLUDE_CEF_DOWNLOAD_HANDLER_H_

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_download_item.h"

// Chooses the target of a download. Continue may be called once, at once or
// later, on any thread.
class CefBeforeDownloadCallback : public virtual CefBaseRefCounted {
 public:
  // An empty |download_path| keeps the suggested name in the default folder;
  // |show_dialog| lets the user pick the path, starting from it.
  virtual void Continue(const CefString& download_path, bool show_dialog) = 0;
};

// Controls a download in progress; may be called on any thread.
class CefDownloadItemCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Cancel() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
};

// Called on the UI thread.
class CefDownloadHandler : public virtual CefBaseRefCounted {
 public:
  // Return false to refuse the download.
  virtual bool CanDownload(CefRefPtr<CefBrowser> browser,
                           const CefString& url,
                           const CefString& request_method) {
    return true;
  }

  // Return true after calling, or when going to call, |callback|; false
  // cancels the download.
  virtual bool OnBeforeDownload(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefDownloadItem> download_item,
                                const CefString& suggested_name,
                                CefRefPtr<CefBeforeDownloadCallback> callback) {
    return false;
  }

  // Progress, completion, cancellation and interruption.
  virtual void OnDownloadUpdated(CefRefPtr<CefBrowser> browser,
                                 CefRefPtr<CefDownloadItem> download_item,
                                 CefRefPtr<CefDownloadItemCallback> callback) {}
};

#endif  // CEF_INCLUDE_CEF_DOWNLOAD_HANDLER_H_
