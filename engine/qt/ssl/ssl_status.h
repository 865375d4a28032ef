// Copyright (c) The Pennyloom authors. All rights reserved.
//
// Certificates, SSL status and navigation entries over Qt's TLS types.
//
// Qt WebEngine does not expose the connection a page came over, so the SSL
// status of the visible entry comes from a TLS connection of our own to the
// page's host, made when an https main-frame load finishes (once per server
// within a few minutes; later pages of the server reuse it): the server's
// certificate chain, the protocol version and the certificate errors our
// connection saw. A page whose host cannot be reached that way has no SSL
// status, and "secure connection" questions answer no.

#ifndef CEFQT_SSL_SSL_STATUS_H_
#define CEFQT_SSL_SSL_STATUS_H_

#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QUrl>

#include "include/cef_navigation_entry.h"
#include "include/cef_ssl_info.h"
#include "include/cef_ssl_status.h"
#include "include/cef_x509_certificate.h"

class QWebEnginePage;

namespace cefqt {

// |chain| starts with the server's own certificate. Null for an empty chain.
CefRefPtr<CefX509Certificate> MakeX509Certificate(
    const QList<QSslCertificate>& chain);

CefRefPtr<CefSSLInfo> MakeSSLInfo(cef_cert_status_t status,
                                  const QList<QSslCertificate>& chain);

cef_cert_status_t CertStatusFromSslErrors(const QList<QSslError>& errors);
cef_cert_status_t CertStatusFromNetError(int net_error);

// Starts probing the connection of |url| for |browser_id| (https only).
// UI thread.
void ProbeSSLStatus(int browser_id, const QUrl& url);
void ForgetSSLStatus(int browser_id);

// Records an SSL status for |browser_id| as a finished probe of |url| would,
// with the given values. For tests of the pages that show it. UI thread.
void SetSSLStatusForTesting(int browser_id,
                            const QUrl& url,
                            cef_ssl_version_t version,
                            cef_ssl_content_status_t content_status,
                            cef_cert_status_t cert_status,
                            const QList<QSslCertificate>& chain);

}  // namespace cefqt

#endif  // CEFQT_SSL_SSL_STATUS_H_
