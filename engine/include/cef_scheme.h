#ifndef CEF_INCLUDE_CEF_SCHEME_H_
#define CEF_INCLUDE_CEF_SCHEME_H_

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_request.h"
#include "include/cef_resource_handler.h"
#include "include/cef_response.h"

class CefSchemeHandlerFactory;

// Registers a factory for a scheme, optionally for one domain (host) of a
// standard scheme. An empty domain matches every host. Built-in schemes of
// the web engine (http, https, file, data ...) cannot take factories here.
// Any thread; returns false on a bad scheme name.
bool CefRegisterSchemeHandlerFactory(
    const CefString& scheme_name,
    const CefString& domain_name,
    CefRefPtr<CefSchemeHandlerFactory> factory);

// Removes every factory registered with CefRegisterSchemeHandlerFactory.
bool CefClearSchemeHandlerFactories();

// Declares custom schemes; only valid inside CefApp::OnRegisterCustomSchemes.
class CefSchemeRegistrar {
 public:
  virtual ~CefSchemeRegistrar() = default;
  // options is a mask of cef_scheme_options_t. False for a scheme that is
  // already registered, a built-in scheme or a malformed name.
  virtual bool AddCustomScheme(const CefString& scheme_name, int options) = 0;
};

// Creates the resource handler for one request of a registered scheme; runs
// on the IO thread. browser and frame are null for requests that no browser
// made.
class CefSchemeHandlerFactory : public virtual CefBaseRefCounted {
 public:
  virtual CefRefPtr<CefResourceHandler> Create(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      const CefString& scheme_name,
      CefRefPtr<CefRequest> request) = 0;
};

#endif  // CEF_INCLUDE_CEF_SCHEME_H_
