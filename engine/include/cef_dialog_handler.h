/*
 * Lets an application replace the engine's file dialogs. OnFileDialog receives what the dialog
 * would show, and a handler that takes it returns true and answers through the callback.
 */
#ifndef CEF_INCLUDE_CEF_DIALOG_HANDLER_H_
#define CEF_INCLUDE_CEF_DIALOG_HANDLER_H_

#include <vector>

#include "include/cef_base.h"
#include "include/cef_browser.h"

class CefFileDialogCallback : public virtual CefBaseRefCounted {
 public:
  // A list because one dialog mode lets the user pick several files; a single choice is a list of
  // one.
  virtual void Continue(const std::vector<CefString>& file_paths) = 0;
  virtual void Cancel() = 0;
};

// File dialogs; UI thread. When no handler takes a dialog the engine shows
// its own.
class CefDialogHandler : public virtual CefBaseRefCounted {
 public:
  typedef cef_file_dialog_mode_t FileDialogMode;

  virtual bool OnFileDialog(CefRefPtr<CefBrowser> browser,
                            FileDialogMode mode,
                            const CefString& title,
                            const CefString& default_file_path,
                            const std::vector<CefString>& accept_filters,
                            const std::vector<CefString>& accept_extensions,
                            const std::vector<CefString>& accept_descriptions,
                            CefRefPtr<CefFileDialogCallback> callback) {
    // False leaves the dialog to the engine, so a handler returning it must not use |callback| as
    // well.
    return false;
  }
};

#endif  // CEF_INCLUDE_CEF_DIALOG_HANDLER_H_
