/*
 * Lets an application watch and steer a browser's requests by overriding virtual methods. Each
 * event has a default body, so a subclass implements just the ones it needs. Most decisions are
 * given as a bool or a pointer, where false or null declines to step in. Questions that may take
 * time also pass a ref-counted callback, which an override can keep and answer after it has
 * returned.
 */
#ifndef CEF_INCLUDE_CEF_REQUEST_HANDLER_H_
#define CEF_INCLUDE_CEF_REQUEST_HANDLER_H_

#include <vector>

#include "include/cef_auth_callback.h"
#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_callback.h"
#include "include/cef_frame.h"
#include "include/cef_request.h"
#include "include/cef_resource_request_handler.h"
#include "include/cef_ssl_info.h"
#include "include/cef_unresponsive_process_callback.h"
#include "include/cef_x509_certificate.h"

// Chooses a client certificate (or none).
class CefSelectClientCertificateCallback : public virtual CefBaseRefCounted {
 public:
  // Pass one of the certificates offered to OnSelectClientCertificate, or null to go on without
  // one.
  virtual void Select(CefRefPtr<CefX509Certificate> cert) = 0;
};

// Browser-level request events. Methods run on the UI thread unless noted.
class CefRequestHandler : public virtual CefBaseRefCounted {
 public:
  typedef cef_termination_status_t TerminationStatus;
  typedef cef_window_open_disposition_t WindowOpenDisposition;
  typedef std::vector<CefRefPtr<CefX509Certificate>> X509CertificateList;

  // Before a frame navigates; return true to cancel the navigation.
  virtual bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                              CefRefPtr<CefFrame> frame,
                              CefRefPtr<CefRequest> request,
                              bool user_gesture,
                              bool is_redirect) {
    // Lets navigations proceed, redirects included, as is_redirect is not looked at.
    return false;
  }

  // A link asked to open in another tab or window; return true to cancel the
  // navigation in this browser.
  virtual bool OnOpenURLFromTab(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                const CefString& target_url,
                                WindowOpenDisposition target_disposition,
                                bool user_gesture) {
    return false;
  }

  // IO thread.
  virtual CefRefPtr<CefResourceRequestHandler> GetResourceRequestHandler(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      bool is_navigation,
      bool is_download,
      const CefString& request_initiator,
      bool& disable_default_handling) {
    // Null passes the question on to CefRequestContextHandler::GetResourceRequestHandler.
    return nullptr;
  }

  // IO thread. Return true and answer through the callback to authenticate.
  virtual bool GetAuthCredentials(CefRefPtr<CefBrowser> browser,
                                  const CefString& origin_url,
                                  bool isProxy,
                                  const CefString& host,
                                  int port,
                                  const CefString& realm,
                                  const CefString& scheme,
                                  CefRefPtr<CefAuthCallback> callback) {
    // Declines without touching the callback, so the application supplies no credentials.
    return false;
  }

  // Return false to cancel the request at once.
  virtual bool OnCertificateError(CefRefPtr<CefBrowser> browser,
                                  cef_errorcode_t cert_error,
                                  const CefString& request_url,
                                  CefRefPtr<CefSSLInfo> ssl_info,
                                  CefRefPtr<CefCallback> callback) {
    // Unlike the other bool defaults, false here stops something: the request with the bad
    // certificate ends. To load it anyway, an override returns true and continues through the
    // callback.
    return false;
  }

  // Return true to take over the choice, then call Select on the callback, either before returning
  // or later. False leaves the choice to the engine.
  virtual bool OnSelectClientCertificate(
      CefRefPtr<CefBrowser> browser,
      bool isProxy,
      const CefString& host,
      int port,
      const X509CertificateList& certificates,
      CefRefPtr<CefSelectClientCertificateCallback> callback) {
    return false;
  }

  virtual void OnRenderViewReady(CefRefPtr<CefBrowser> browser) {}

  // Return true to decide through the callback: Wait gives the renderer more time, Terminate ends
  // it. False leaves the matter to the engine.
  virtual bool OnRenderProcessUnresponsive(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefUnresponsiveProcessCallback> callback) {
    return false;
  }

  // Counterpart of OnRenderProcessUnresponsive, for a renderer that answers again.
  virtual void OnRenderProcessResponsive(CefRefPtr<CefBrowser> browser) {}

  virtual void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                         TerminationStatus status,
                                         int error_code,
                                         const CefString& error_string) {}

  virtual void OnDocumentAvailableInMainFrame(CefRefPtr<CefBrowser> browser) {}
};

#endif  // CEF_INCLUDE_CEF_REQUEST_HANDLER_H_
