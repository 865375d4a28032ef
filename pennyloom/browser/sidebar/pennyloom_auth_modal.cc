/*
 * Runs the sign-in dialog and passes its result to the sidebar as a script that posts an
 * 'auth-state-changed' message. Show creates the dialog with the watch dialog to go on to, and
 * OnAuthComplete builds the message from the credentials and that stored choice, hands it to the
 * base class's RunInSidebar and closes the window. One global pointer names the current dialog and
 * is cleared through ForgetIfCurrent. Show and OnAuthComplete belong on the UI thread.
 */
#include "pennyloom/browser/sidebar/pennyloom_auth_modal.h"

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"

namespace client {

namespace {

constexpr char kLogPrefix[] = "PennyloomAuthModal: ";
constexpr int kWidth = 400;
constexpr int kHeight = 580;
// The sign-in result carries the user's password: it is posted to the web
// application's own origin only, so a page that took over the sidebar's
// frame in the meantime never receives it.
constexpr char kWebAppOrigin[] = "pennyloom://app";

// A plain pointer that holds no reference, so it has to be cleared when the window goes; otherwise
// GetCurrentInstance could return a destroyed dialog.
PennyloomAuthModal* g_current_auth_modal = nullptr;

// The message's members naming the watch dialog to open after the sign-in;
// empty for none.
std::string WatchAfterSignInMembers(const WatchAfterSignIn& then) {
  // The meaning of the two strings depends on the dialog: path and title for a product, query and
  // path for a search. Each result starts with a comma because it is appended to members already
  // written.
  switch (then.dialog) {
    case WatchAfterSignIn::Dialog::kProduct:
      return ", then: 'watch-product', pathProduct: " +
             ToScriptString(then.first) +
             ", title: " + ToScriptString(then.second);
    case WatchAfterSignIn::Dialog::kSearch:
      return ", then: 'watch-search', query: " + ToScriptString(then.first) +
             ", pathSearch: " + ToScriptString(then.second);
    case WatchAfterSignIn::Dialog::kNone:
      break;
  }
  return std::string();
}

std::string BuildAuthStateScript(const std::string& email,
                                 const std::string& password,
                                 const WatchAfterSignIn& then) {
  std::string members = "id: 'auth-state-changed', success: true";
  // The credentials go together or not at all; without them the message still reports success.
  // ToScriptString adds the quotes and escapes, so a quote within a password does not end the
  // literal.
  if (!email.empty() && !password.empty()) {
    members += ", authEmail: " + ToScriptString(email) +
               ", authPassword: " + ToScriptString(password);
  }
  members += WatchAfterSignInMembers(then);
  return "window.postMessage({ " + members + " }, '" + kWebAppOrigin + "');";
}

}  // namespace

PennyloomAuthModal::PennyloomAuthModal(
    CefRefPtr<CefWindow> parent_window,
    CefRefPtr<PennyloomSidebar> sidebar,
    CefRefPtr<CefRequestContext> request_context,
    const WatchAfterSignIn& then)
    : PennyloomModalDialog(kLogPrefix,
                           CefSize(kWidth, kHeight),
                           parent_window,
                           sidebar,
                           request_context),
      then_(then) {}

// static
void PennyloomAuthModal::Show(CefRefPtr<CefWindow> parent_window,
                              CefRefPtr<PennyloomSidebar> sidebar,
                              CefRefPtr<CefRequestContext> request_context,
                              const std::string& mode,
                              const WatchAfterSignIn& then) {
  CEF_REQUIRE_UI_THREAD();
  // Checked before anything is created, so a call without a parent leaves an open dialog as it is.
  if (!parent_window) {
    LOG(ERROR) << kLogPrefix << "Cannot show without parent window";
    return;
  }
  LOG(INFO) << kLogPrefix << "Creating auth modal";
  CefRefPtr<PennyloomAuthModal> modal =
      new PennyloomAuthModal(parent_window, sidebar, request_context, then);
  OpenAsCurrent(g_current_auth_modal, modal,
                mode == "create" ? kAuthModalCreateURL : kAuthModalURL);
}

// static
PennyloomAuthModal* PennyloomAuthModal::GetCurrentInstance() {
  return g_current_auth_modal;
}

void PennyloomAuthModal::OnAuthComplete(bool success,
                                        const std::string& user_id,
                                        const std::string& email,
                                        const std::string& password) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << kLogPrefix << "Auth complete, success=" << (success ? 1 : 0)
            << ", user_id=" << user_id
            << ", hasCredentials=" << (email.empty() ? 0 : 1);
  // A failed sign-in sends nothing. RunInSidebar also returns true when the sidebar's page is
  // still loading and the script was only queued, so the log line below does not prove that the
  // page has received it.
  if (success && RunInSidebar(BuildAuthStateScript(email, password, then_),
                              /*only_on_web_app=*/true)) {
    LOG(INFO) << kLogPrefix << "Sent auth credentials to sidebar";
  }
  Close();
}

std::string PennyloomAuthModal::GetWindowTitle() const {
  return "Sign In - Pennyloom";
}

void PennyloomAuthModal::ForgetIfCurrent() {
  // When a newer dialog has already taken the pointer, the late destruction of the older window
  // must not clear it.
  if (g_current_auth_modal == this) {
    g_current_auth_modal = nullptr;
  }
}

}  // namespace client
