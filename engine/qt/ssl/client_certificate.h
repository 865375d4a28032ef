// Copyright (c) The Pennyloom authors. All rights reserved.
//
// A server asked for a client certificate: the client's request handler
// chooses one of the certificates the web engine offers, or none.

#ifndef CEFQT_SSL_CLIENT_CERTIFICATE_H_
#define CEFQT_SSL_CLIENT_CERTIFICATE_H_

#include <QWebEngineClientCertificateSelection>

#include "include/cef_browser.h"

namespace cefqt {

// Asks |browser|'s request handler (OnSelectClientCertificate). Without a
// handler, or when it answers false, the user chooses in a dialog modal to
// the page's window (none when it is cancelled). UI thread.
void SelectClientCertificate(CefRefPtr<CefBrowser> browser,
                             QWebEngineClientCertificateSelection selection);

}  // namespace cefqt

#endif  // CEFQT_SSL_CLIENT_CERTIFICATE_H_
