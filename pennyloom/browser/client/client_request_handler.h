// The requests of a window's own browser: new-tab links open root windows,
// authentication, certificate and client-certificate answers, external
// protocols and offline mode for each new document. The client handler keeps
// the steps every client takes (message router, resource manager, hang
// action, a renderer's end), which this object hands back to it.

#ifndef PENNYLOOM_BROWSER_CLIENT_CLIENT_REQUEST_HANDLER_H_
#define PENNYLOOM_BROWSER_CLIENT_CLIENT_REQUEST_HANDLER_H_

#include "include/cef_request_handler.h"

namespace client {

class ClientHandler;

class ClientRequestHandler : public CefRequestHandler {
 public:
  // |handler| owns this object and outlives it: the engine reaches it only
  // through a browser, which holds its client.
  explicit ClientRequestHandler(ClientHandler* handler) : handler_(handler) {}

  // CefRequestHandler:
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                      CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request,
                      bool user_gesture,
                      bool is_redirect) override;
  bool OnOpenURLFromTab(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      const CefString& target_url,
      CefRequestHandler::WindowOpenDisposition target_disposition,
      bool user_gesture) override;
  CefRefPtr<CefResourceRequestHandler> GetResourceRequestHandler(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      bool is_navigation,
      bool is_download,
      const CefString& request_initiator,
      bool& disable_default_handling) override;
  bool GetAuthCredentials(CefRefPtr<CefBrowser> browser,
                          const CefString& origin_url,
                          bool isProxy,
                          const CefString& host,
                          int port,
                          const CefString& realm,
                          const CefString& scheme,
                          CefRefPtr<CefAuthCallback> callback) override;
  bool OnCertificateError(CefRefPtr<CefBrowser> browser,
                          cef_errorcode_t cert_error,
                          const CefString& request_url,
                          CefRefPtr<CefSSLInfo> ssl_info,
                          CefRefPtr<CefCallback> callback) override;
  bool OnSelectClientCertificate(
      CefRefPtr<CefBrowser> browser,
      bool isProxy,
      const CefString& host,
      int port,
      const X509CertificateList& certificates,
      CefRefPtr<CefSelectClientCertificateCallback> callback) override;
  bool OnRenderProcessUnresponsive(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefUnresponsiveProcessCallback> callback) override;
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                 TerminationStatus status,
                                 int error_code,
                                 const CefString& error_string) override;
  void OnDocumentAvailableInMainFrame(CefRefPtr<CefBrowser> browser) override;

 private:
  ClientHandler* const handler_;

  IMPLEMENT_REFCOUNTING(ClientRequestHandler);
  DISALLOW_COPY_AND_ASSIGN(ClientRequestHandler);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_CLIENT_REQUEST_HANDLER_H_
