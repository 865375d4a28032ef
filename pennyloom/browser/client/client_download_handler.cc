#include "pennyloom/browser/client/client_download_handler.h"

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/app/main_context.h"
#include "platform/dialogs.h"

namespace client {

namespace {

constexpr char kMessageTitle[] = "Pennyloom";

}  // namespace

bool ClientDownloadHandler::CanDownload(CefRefPtr<CefBrowser> browser,
                                        const CefString& url,
                                        const CefString& request_method) {
  CHECK(CefCurrentlyOn(TID_UI));
  return true;
}

bool ClientDownloadHandler::OnBeforeDownload(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefDownloadItem> download_item,
    const CefString& suggested_name,
    CefRefPtr<CefBeforeDownloadCallback> callback) {
  CHECK(CefCurrentlyOn(TID_UI));
  // Continue the download and show the "Save As" dialog.
  callback->Continue(
      MainContext::Get()->GetDownloadPath(suggested_name.ToString()), true);
  return true;
}

void ClientDownloadHandler::OnDownloadUpdated(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefDownloadItem> download_item,
    CefRefPtr<CefDownloadItemCallback> callback) {
  CHECK(CefCurrentlyOn(TID_UI));
  if (download_item->IsComplete()) {
    // The browser's own words, titled as such: shown as a page's alert they
    // would carry the site's name and look like the site's.
    platform::ShowWindowMessage(
        browser->GetHost()->GetWindowHandle(), kMessageTitle,
        "File \"" + download_item->GetFullPath().ToString() +
            "\" downloaded successfully.");
  }
}

}  // namespace client
