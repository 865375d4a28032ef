/*
 * Decides how a browser's requests proceed: some callbacks are answered here, others go back to
 * the client handler through a raw pointer. A resource request meets the refusal check first; if
 * it passes, a new per-request object takes a counted reference to the client handler and forwards
 * loading, resource and filter steps to it. The engine calls in on two threads, and the checks
 * record which: resource handlers, protocol launches and credentials on the IO thread,
 * certificates and new documents on the UI thread.
 */
#include "pennyloom/browser/client/client_request_handler.h"

#include <memory>
#include <string>

#include "include/base/cef_logging.h"
#include "include/cef_command_line.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/auth_settings.h"
#include "pennyloom/browser/client/client_handler.h"
#include "pennyloom/browser/client/main_context.h"
#include "shared/common/client_switches.h"

namespace client {

namespace {

// One per request. The client handler's resource manager serves the request;
// the object holds the handler as the request held it before, so a request
// still in flight after its browser closed never reaches a released handler.
class ClientResourceRequestHandler : public CefResourceRequestHandler {
 public:
  explicit ClientResourceRequestHandler(CefRefPtr<BaseClientHandler> handler)
      : handler_(handler) {}

  // CefResourceRequestHandler:
  cef_return_value_t OnBeforeResourceLoad(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      CefRefPtr<CefCallback> callback) override {
    return handler_->OnBeforeResourceLoad(browser, frame, request, callback);
  }
  CefRefPtr<CefResourceHandler> GetResourceHandler(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request) override {
    return handler_->GetResourceHandler(browser, frame, request);
  }
  CefRefPtr<CefResponseFilter> GetResourceResponseFilter(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      CefRefPtr<CefResponse> response) override {
    return handler_->GetResourceResponseFilter(browser, frame, request,
                                               response);
  }
  void OnProtocolExecution(CefRefPtr<CefBrowser> browser,
                           CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefRequest> request,
                           bool& allow_os_execution) override {
    CHECK(CefCurrentlyOn(TID_IO));
    const std::string url = request->GetURL().ToString();
    if (url.find("spotify:") == 0) {
      allow_os_execution = true;
    }
  }

 private:
  const CefRefPtr<BaseClientHandler> handler_;

  IMPLEMENT_REFCOUNTING(ClientResourceRequestHandler);
  DISALLOW_COPY_AND_ASSIGN(ClientResourceRequestHandler);
};

}  // namespace

// The client handler's answer is returned unchanged; true cancels the navigation.
bool ClientRequestHandler::OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                                          CefRefPtr<CefFrame> frame,
                                          CefRefPtr<CefRequest> request,
                                          bool user_gesture,
                                          bool is_redirect) {
  return handler_->OnBeforeBrowse(browser, frame, request, user_gesture,
                                  is_redirect);
}

bool ClientRequestHandler::OnOpenURLFromTab(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    const CefString& target_url,
    CefRequestHandler::WindowOpenDisposition target_disposition,
    bool user_gesture) {
  // Other dispositions, such as the current tab or a new window, return false, so the engine
  // carries on with the navigation itself.
  if (target_disposition != CEF_WOD_NEW_BACKGROUND_TAB &&
      target_disposition != CEF_WOD_NEW_FOREGROUND_TAB) {
    return false;
  }
  // The frame can be null; the check then gets an empty string as the opener's URL instead of a
  // null dereference.
  if (BaseClientHandler::IsRefusedPopupTarget(
          target_url, frame ? frame->GetURL().ToString() : std::string())) {
    LOG(WARNING) << "Refused a web page's new tab";
    // True cancels the navigation, so a refused target does not load in this browser either.
    return true;
  }
  // A new tab becomes a new root window; this browser stays where it is.
  MainContext::Get()->GetWindowOpener()->OpenWindow(
      target_url.ToString(), handler_->with_controls(), handler_->is_osr());
  return true;
}

CefRefPtr<CefResourceRequestHandler>
ClientRequestHandler::GetResourceRequestHandler(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request,
    bool is_navigation,
    bool is_download,
    const CefString& request_initiator,
    bool& disable_default_handling) {
  CHECK(CefCurrentlyOn(TID_IO));
  // The refusal check comes before the resource manager can see the request. A null result means
  // the request is not refused.
  if (CefRefPtr<CefResourceRequestHandler> refusing =
          BaseClientHandler::RefusingHandlerFor(request, request_initiator)) {
    return refusing;
  }
  // The raw pointer becomes a counted reference here, which keeps the client handler alive until
  // the engine drops the request's object.
  return new ClientResourceRequestHandler(handler_);
}

// Credentials go out only when the settings answer for this proxy flag and host; the port, realm
// and scheme play no part in that choice. False leaves the callback unused and cancels the
// authentication, while true promises that the callback is run, which happens before the return.
bool ClientRequestHandler::GetAuthCredentials(
    CefRefPtr<CefBrowser> browser,
    const CefString& origin_url,
    bool isProxy,
    const CefString& host,
    int port,
    const CefString& realm,
    const CefString& scheme,
    CefRefPtr<CefAuthCallback> callback) {
  CHECK(CefCurrentlyOn(TID_IO));
  const AuthSettings& settings = AuthSettings::FromEnvironment();
  if (!settings.Answers(isProxy, host.ToString())) {
    return false;
  }
  callback->Continue(settings.user, settings.password);
  return true;
}

bool ClientRequestHandler::OnCertificateError(CefRefPtr<CefBrowser> browser,
                                              cef_errorcode_t cert_error,
                                              const CefString& request_url,
                                              CefRefPtr<CefSSLInfo> ssl_info,
                                              CefRefPtr<CefCallback> callback) {
  CHECK(CefCurrentlyOn(TID_UI));
  // Every certificate error cancels the request.
  return false;
}

// The command line decides between three outcomes. Without the switch, false leaves the choice to
// the engine's default. With the switch and a matching name, that certificate is selected. With
// the switch but no match, null is selected, so the engine's default does not pick a certificate
// the user did not name.
bool ClientRequestHandler::OnSelectClientCertificate(
    CefRefPtr<CefBrowser> browser,
    bool isProxy,
    const CefString& host,
    int port,
    const X509CertificateList& certificates,
    CefRefPtr<CefSelectClientCertificateCallback> callback) {
  CHECK(CefCurrentlyOn(TID_UI));
  CefRefPtr<CefCommandLine> command_line =
      CefCommandLine::GetGlobalCommandLine();
  if (!command_line->HasSwitch(switches::kSslClientCertificate)) {
    return false;
  }
  const std::string cert_name =
      command_line->GetSwitchValue(switches::kSslClientCertificate);
  // A switch given without a value skips the search and ends in the null selection below.
  if (!cert_name.empty()) {
    for (const CefRefPtr<CefX509Certificate>& cert : certificates) {
      CefRefPtr<CefX509CertPrincipal> subject = cert->GetSubject();
      // The display name must match exactly, including case. When several certificates share the
      // name, the first in the engine's list is used. One without a subject is passed over.
      if (subject && subject->GetDisplayName().ToString() == cert_name) {
        callback->Select(cert);
        return true;
      }
    }
  }
  // No certificate: the request continues without one (answered, so it does
  // not wait for a selection that never comes).
  callback->Select(nullptr);
  return true;
}

// Only forwarded: the client handler decides about the callback, and its return value tells the
// engine whether it did.
bool ClientRequestHandler::OnRenderProcessUnresponsive(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefUnresponsiveProcessCallback> callback) {
  return handler_->OnRenderProcessUnresponsive(browser, callback);
}

void ClientRequestHandler::OnRenderProcessTerminated(
    CefRefPtr<CefBrowser> browser,
    TerminationStatus status,
    int error_code,
    const CefString& error_string) {
  // The handler's: the router ends the browser's queries, then the start
  // page may load again.
  handler_->OnRenderProcessTerminated(browser, status, error_code,
                                      error_string);
}

void ClientRequestHandler::OnDocumentAvailableInMainFrame(
    CefRefPtr<CefBrowser> browser) {
  CHECK(CefCurrentlyOn(TID_UI));
  // Each new document needs offline mode again.
  if (handler_->offline()) {
    handler_->SetOfflineState(browser, true);
  }
}

}  // namespace client
