/*
 * Wraps ClientDownloadHandler so that a tab is marked while one of its downloads waits for a save
 * path. OnBeforeDownload hands the saver a MarkingCallback in place of the engine's callback; when
 * the saver continues with a dialog, the tab manager is told of the question by download id, and
 * the next OnDownloadUpdated for that id withdraws it.
 */
#include "pennyloom/browser/tabs/tab_download_handler.h"

#include <string>

#include "include/base/cef_callback.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"

namespace client {

namespace {

// Runs on the UI thread, also when Continue came on another one: a weak pointer may be tested and
// used only on the thread its object belongs to. The test comes here, as the manager may go
// between the posting and the run.
void MarkSaveQuestion(base::WeakPtr<PennyloomTabManager> tab_manager,
                      CefRefPtr<CefBrowser> browser,
                      uint32_t download_id) {
  if (tab_manager) {
    tab_manager->OnSaveQuestion(browser, download_id, true);
  }
}

// Passes the saver's answer on; one that lets the user pick the path marks
// the tab. Continue may come on any thread.
class MarkingCallback : public CefBeforeDownloadCallback {
 public:
  MarkingCallback(CefRefPtr<CefBeforeDownloadCallback> callback,
                  base::WeakPtr<PennyloomTabManager> tab_manager,
                  CefRefPtr<CefBrowser> browser,
                  uint32_t download_id)
      : callback_(callback),
        tab_manager_(tab_manager),
        browser_(browser),
        download_id_(download_id) {}

  void Continue(const CefString& download_path, bool show_dialog) override {
    // The mark is set, or its task posted, before the engine's callback continues, so that an
    // update which follows from the answer comes after the mark and can clear it. Without a dialog
    // there is no question and no mark.
    if (show_dialog) {
      if (CefCurrentlyOn(TID_UI)) {
        MarkSaveQuestion(tab_manager_, browser_, download_id_);
      } else {
        CefPostTask(TID_UI, base::BindOnce(&MarkSaveQuestion, tab_manager_,
                                           browser_, download_id_));
      }
    }
    callback_->Continue(download_path, show_dialog);
  }

 private:
  const CefRefPtr<CefBeforeDownloadCallback> callback_;
  const base::WeakPtr<PennyloomTabManager> tab_manager_;
  const CefRefPtr<CefBrowser> browser_;
  const uint32_t download_id_;

  IMPLEMENT_REFCOUNTING(MarkingCallback);
};

}  // namespace

TabDownloadHandler::TabDownloadHandler(
    base::WeakPtr<PennyloomTabManager> tab_manager)
    : tab_manager_(tab_manager), saver_(new ClientDownloadHandler()) {}

bool TabDownloadHandler::CanDownload(CefRefPtr<CefBrowser> browser,
                                     const CefString& url,
                                     const CefString& request_method) {
  return saver_->CanDownload(browser, url, request_method);
}

bool TabDownloadHandler::OnBeforeDownload(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefDownloadItem> download_item,
    const CefString& suggested_name,
    CefRefPtr<CefBeforeDownloadCallback> callback) {
  CEF_REQUIRE_UI_THREAD();
  return saver_->OnBeforeDownload(
      browser, download_item, suggested_name,
      new MarkingCallback(callback, tab_manager_, browser,
                          download_item->GetId()));
}

void TabDownloadHandler::OnDownloadUpdated(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefDownloadItem> download_item,
    CefRefPtr<CefDownloadItemCallback> callback) {
  CEF_REQUIRE_UI_THREAD();
  // With the tab manager gone there is no tab to unmark, but the saver still gets the update.
  if (tab_manager_) {
    tab_manager_->OnSaveQuestion(browser, download_item->GetId(), false);
  }
  saver_->OnDownloadUpdated(browser, download_item, callback);
}

}  // namespace client
