// What the browser may say about the connection of the page on screen: the
// one test behind the omnibar's padlock and the "Show SSL information" item.

#ifndef PENNYLOOM_BROWSER_CLIENT_PAGE_SECURITY_H_
#define PENNYLOOM_BROWSER_CLIENT_PAGE_SECURITY_H_

#include "include/cef_browser.h"

namespace client {

enum class PageSecurity {
  // Not over https, not loaded (yet), or an error page of another cause.
  kNone,
  // Loaded over https with a certificate that passed the engine's checks.
  kSecure,
  // The site's certificate failed them: what shows is the error page.
  kCertificateError,
};

// Of the visible page of |browser| (none without a browser). UI thread.
PageSecurity SecurityOfPage(CefRefPtr<CefBrowser> browser);

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_PAGE_SECURITY_H_
