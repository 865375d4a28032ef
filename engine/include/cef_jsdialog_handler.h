/*
 * Lets an application show JavaScript dialogs itself. A handler that takes one returns true and
 * later answers through the CefJSDialogCallback; the default false leaves the dialog to the
 * engine.
 */
#ifndef CEF_INCLUDE_CEF_JSDIALOG_HANDLER_H_
#define CEF_INCLUDE_CEF_JSDIALOG_HANDLER_H_

#include "include/cef_base.h"
#include "include/cef_browser.h"

class CefJSDialogCallback : public virtual CefBaseRefCounted {
 public:
  // |user_input| matters for a prompt; for alert and confirm |success| is the whole answer.
  virtual void Continue(bool success, const CefString& user_input) = 0;
};

// JavaScript dialogs (alert, confirm, prompt, beforeunload); UI thread. When
// no handler takes a dialog the engine shows its own.
class CefJSDialogHandler : public virtual CefBaseRefCounted {
 public:
  typedef cef_jsdialog_type_t JSDialogType;

  // |suppress_message| is a second output beside the result: it lets a handler drop the message
  // instead of showing a dialog.
  virtual bool OnJSDialog(CefRefPtr<CefBrowser> browser,
                          const CefString& origin_url,
                          JSDialogType dialog_type,
                          const CefString& message_text,
                          const CefString& default_prompt_text,
                          CefRefPtr<CefJSDialogCallback> callback,
                          bool& suppress_message) {
    return false;
  }
  // Here the callback's |success| decides whether the page is left (true) or kept (false).
  virtual bool OnBeforeUnloadDialog(CefRefPtr<CefBrowser> browser,
                                    const CefString& message_text,
                                    bool is_reload,
                                    CefRefPtr<CefJSDialogCallback> callback) {
    return false;
  }
  virtual void OnResetDialogState(CefRefPtr<CefBrowser> browser) {}
  virtual void OnDialogClosed(CefRefPtr<CefBrowser> browser) {}
};

#endif  // CEF_INCLUDE_CEF_JSDIALOG_HANDLER_H_
