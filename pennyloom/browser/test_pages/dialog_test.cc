/*
 * Opens a native file dialog for each named request of the /dialogs page and answers with the
 * chosen paths. OnQuery picks mode, title and filters from the message, marks the shared
 * DialogState as pending and starts the dialog; DialogCallback later answers the query and clears
 * the mark. Only one dialog can be open at a time per handler, and the state also carries the last
 * chosen path into the next dialog.
 */
#include "pennyloom/browser/test_pages/dialog_test.h"

#include <string>
#include <vector>

#include "include/base/cef_ref_counted.h"
#include "include/wrapper/cef_helpers.h"

namespace client::dialog_test {

namespace {

const char kTestUrlPath[] = "/dialogs";
const char kFileOpenPngMessageName[] = "DialogTest.FileOpenPng";
const char kFileOpenImageMessageName[] = "DialogTest.FileOpenImage";
const char kFileOpenMultipleMessageName[] = "DialogTest.FileOpenMultiple";
const char kFileOpenFolderMessageName[] = "DialogTest.FileOpenFolder";
const char kFileSaveMessageName[] = "DialogTest.FileSave";

using Callback = CefMessageRouterBrowserSide::Callback;

// Shared by the handler and the dialog in progress.
struct DialogState : public base::RefCountedThreadSafe<DialogState> {
  cef_file_dialog_mode_t mode = FILE_DIALOG_OPEN;
  CefString last_file;
  bool pending = false;
};

// Holds its own reference to the state, so the state outlives the handler if the dialog is still
// open when the handler goes.
class DialogCallback : public CefRunFileDialogCallback {
 public:
  DialogCallback(CefRefPtr<Callback> router_callback,
                 scoped_refptr<DialogState> dialog_state)
      : router_callback_(router_callback), dialog_state_(dialog_state) {}

  void OnFileDialogDismissed(
      const std::vector<CefString>& file_paths) override {
    CEF_REQUIRE_UI_THREAD();
    DCHECK(dialog_state_->pending);
    // A cancelled dialog gives no paths: the remembered path stays, and the page gets an empty
    // string as a success.
    if (!file_paths.empty()) {
      // Of several chosen files only the first is remembered.
      std::string last = file_paths[0];
      // The next dialog opens inside a chosen folder.
      if (dialog_state_->mode == FILE_DIALOG_OPEN_FOLDER &&
          (last.empty() || last.back() != '/')) {
        last += "/";
      }
      dialog_state_->last_file = last;
    }
    // Paths are joined with a bar between them: two files a.png and b.png give "a.png|b.png", a
    // single file has no bar.
    std::string response;
    for (size_t i = 0; i < file_paths.size(); ++i) {
      response += (i ? "|" : "") + file_paths[i].ToString();
    }
    router_callback_->Success(response);
    router_callback_ = nullptr;
    // Lets the next request through; until this runs, OnQuery refuses each one.
    dialog_state_->pending = false;
    dialog_state_ = nullptr;
  }

 private:
  CefRefPtr<Callback> router_callback_;
  scoped_refptr<DialogState> dialog_state_;
  IMPLEMENT_REFCOUNTING(DialogCallback);
};

// Runs the browser's file dialogs and answers the paths picked.
class Handler : public CefMessageRouterBrowserSide::Handler {
 public:
  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    CEF_REQUIRE_UI_THREAD();
    if (!test_runner::IsTestURL(frame->GetURL(), kTestUrlPath)) {
      return false;
    }
    // Made on the first request and then kept, so the last path lasts from one dialog to the next.
    if (!dialog_state_) {
      dialog_state_ = new DialogState;
    }
    if (dialog_state_->pending) {
      callback->Failure(1, "A dialog is already open");
      return true;
    }
    const std::string message = request;
    CefString title;
    std::vector<CefString> accept_filters;
    cef_file_dialog_mode_t mode;
    if (message == kFileOpenPngMessageName) {
      mode = FILE_DIALOG_OPEN;
      title = "My Open PNG Dialog";
      accept_filters.push_back(".png");
    } else if (message == kFileOpenImageMessageName) {
      mode = FILE_DIALOG_OPEN;
      title = "My Open Image Dialog";
      accept_filters.push_back("image/*");
    } else if (message == kFileOpenMultipleMessageName) {
      mode = FILE_DIALOG_OPEN_MULTIPLE;
      title = "My Open MultiType Dialog";
    } else if (message == kFileOpenFolderMessageName) {
      mode = FILE_DIALOG_OPEN_FOLDER;
      title = "My Open Folder Dialog";
    } else if (message == kFileSaveMessageName) {
      mode = FILE_DIALOG_SAVE;
      title = "My Save Dialog";
    } else {
      callback->Failure(1, "Unknown dialog request");
      return true;
    }
    // Requests without a filter of their own, open multiple and save, get this mixed set. Folder
    // dialogs stay without one, as they pick no files.
    if (accept_filters.empty() && mode != FILE_DIALOG_OPEN_FOLDER) {
      accept_filters.push_back("image/*");
      accept_filters.push_back(".log");
      accept_filters.push_back(".patch");
    }
    // Both fields must be set before the dialog starts, because OnFileDialogDismissed checks
    // pending and reads mode.
    dialog_state_->mode = mode;
    dialog_state_->pending = true;
    browser->GetHost()->RunFileDialog(
        mode, title, dialog_state_->last_file, accept_filters,
        new DialogCallback(callback, dialog_state_));
    return true;
  }

 private:
  scoped_refptr<DialogState> dialog_state_;
};

}  // namespace

void CreateMessageHandlers(test_runner::MessageHandlerSet& handlers) {
  handlers.insert(new Handler());
}

}  // namespace client::dialog_test
