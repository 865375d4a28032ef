#ifndef PENNYLOOM_BROWSER_SIDEBAR_PENNYLOOM_AUTH_MODAL_H_
#define PENNYLOOM_BROWSER_SIDEBAR_PENNYLOOM_AUTH_MODAL_H_

#include <string>

#include "pennyloom/browser/sidebar/pennyloom_modal_dialog.h"

namespace client {

inline constexpr char kAuthModalURL[] = "pennyloom://app/?view=cef-sign-in";
inline constexpr char kAuthModalCreateURL[] =
    "pennyloom://app/?view=cef-sign-in&mode=create";

// The sign-in and account-creation dialog. At most one is open; its result
// goes only to the web application in the sidebar it was opened for.
class PennyloomAuthModal : public PennyloomModalDialog {
 public:
  // Opens the dialog over |parent_window|, closing an open one first. A
  // |mode| of "create" opens account creation, anything else sign-in. A
  // sign-in asked for on the way to a watch dialog goes on to it (|then|).
  static void Show(CefRefPtr<CefWindow> parent_window,
                   CefRefPtr<PennyloomSidebar> sidebar,
                   CefRefPtr<CefRequestContext> request_context,
                   const std::string& mode,
                   const WatchAfterSignIn& then = WatchAfterSignIn());
  // The open dialog, or null.
  static PennyloomAuthModal* GetCurrentInstance();

  // Tells the sidebar's web application of a successful sign-in (and of the
  // watch dialog it goes on to, which the application opens once it keeps
  // the account), then closes. The password is passed on, never logged or
  // kept.
  void OnAuthComplete(bool success,
                      const std::string& user_id,
                      const std::string& email,
                      const std::string& password);

 private:
  PennyloomAuthModal(CefRefPtr<CefWindow> parent_window,
                     CefRefPtr<PennyloomSidebar> sidebar,
                     CefRefPtr<CefRequestContext> request_context,
                     const WatchAfterSignIn& then);

  // PennyloomModalDialog:
  std::string GetWindowTitle() const override;
  void ForgetIfCurrent() override;

  const WatchAfterSignIn then_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_SIDEBAR_PENNYLOOM_AUTH_MODAL_H_
