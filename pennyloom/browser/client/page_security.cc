/*
 * Derives the state from the SSL status of the browser's visible navigation entry, answering kNone
 * as soon as the host, entry or status is null.
 */
#include "pennyloom/browser/client/page_security.h"

#include "include/cef_navigation_entry.h"
#include "include/cef_ssl_info.h"
#include "include/cef_ssl_status.h"

namespace client {

PageSecurity SecurityOfPage(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefBrowserHost> host = browser ? browser->GetHost() : nullptr;
  CefRefPtr<CefNavigationEntry> entry =
      host ? host->GetVisibleNavigationEntry() : nullptr;
  CefRefPtr<CefSSLStatus> status = entry ? entry->GetSSLStatus() : nullptr;
  if (!status) {
    return PageSecurity::kNone;
  }
  if (status->IsSecureConnection()) {
    return PageSecurity::kSecure;
  }
  // Not secure alone is no certificate error: a plain http page ends up as kNone.
  return CefIsCertStatusError(status->GetCertStatus())
             ? PageSecurity::kCertificateError
             : PageSecurity::kNone;
}

}  // namespace client
