#include "pennyloom/browser/client/client_download_handler.h"

#include <string>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/browser_message.h"
#include "pennyloom/browser/client/main_context.h"

namespace client {

namespace {

// Why a download stopped, in the user's words; empty when the user stopped
// it (cancelled, or quit the browser), which needs no telling.
std::string FailureReason(cef_download_interrupt_reason_t reason) {
  switch (reason) {
    case CEF_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED:
    case CEF_DOWNLOAD_INTERRUPT_REASON_USER_SHUTDOWN:
      return std::string();
    case CEF_DOWNLOAD_INTERRUPT_REASON_FILE_NO_SPACE:
      return "the disk is full";
    case CEF_DOWNLOAD_INTERRUPT_REASON_FILE_ACCESS_DENIED:
      return "the folder can't be written to";
    case CEF_DOWNLOAD_INTERRUPT_REASON_FILE_NAME_TOO_LONG:
      return "its name is too long";
    default:
      break;
  }
  if (reason >= CEF_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED &&
      reason < CEF_DOWNLOAD_INTERRUPT_REASON_SERVER_FAILED) {
    return "the connection failed";
  }
  if (reason >= CEF_DOWNLOAD_INTERRUPT_REASON_SERVER_FAILED &&
      reason < CEF_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED) {
    return "the server did not send it";
  }
  return "it could not be saved";
}

// The file a message names: where it is or was to go, else the name the
// site gave it.
std::string FileNamed(CefRefPtr<CefDownloadItem> item) {
  const std::string path = item->GetFullPath().ToString();
  return path.empty() ? item->GetSuggestedFileName().ToString() : path;
}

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
  // The browser's own words: a window's downloads share one message, a
  // line each.
  std::string line;
  if (download_item->IsComplete()) {
    line = "File \"" + FileNamed(download_item) + "\" downloaded successfully.";
  } else if (download_item->IsInterrupted()) {
    const std::string reason =
        FailureReason(download_item->GetInterruptReason());
    if (!reason.empty()) {
      line = "File \"" + FileNamed(download_item) +
             "\" could not be downloaded: " + reason + ".";
    }
  }
  if (!line.empty()) {
    ShowBrowserMessage(browser, line);
  }
}

}  // namespace client
