// Copyright (c) The Pennyloom authors. All rights reserved.
//
// Certificates, SSL status and navigation entries over Qt's TLS types.
//
// Whether the visible page came over a secure connection follows its own
// load: an https document that finished loading, not as an error page,
// whose certificate the web engine accepted by its own checks (or is the
// test origin's, which only this process holds). A page whose certificate
// failed them has a status that is no secure connection and names the
// error; any other page has none.
//
// Qt WebEngine does not expose the connection itself, so the details (the
// server's certificate chain, the protocol version and the certificate
// errors) come from a TLS connection of our own to the page's host, made
// once the page has loaded (once per server within a few minutes; later
// pages of the server reuse it). Until it is done they are unknown.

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

class QWebEngineLoadingInfo;
class QWebEnginePage;

namespace cefqt {

// |chain| starts with the server's own certificate. Null for an empty chain.
CefRefPtr<CefX509Certificate> MakeX509Certificate(
    const QList<QSslCertificate>& chain);

CefRefPtr<CefSSLInfo> MakeSSLInfo(cef_cert_status_t status,
                                  const QList<QSslCertificate>& chain);

cef_cert_status_t CertStatusFromSslErrors(const QList<QSslError>& errors);
cef_cert_status_t CertStatusFromNetError(int net_error);

// Follows the loads of |browser_id|'s page, whose address is |page_url|:
// a load's start forgets the last page's status; its end records the new
// page's and starts probing its connection. UI thread, before the client
// hears of the load.
void OnPageLoadingChanged(int browser_id,
                          const QUrl& page_url,
                          const QWebEngineLoadingInfo& info);
// The page's address changed to |url|: within the document (history.pushState,
// a fragment) the status moves along; a new document has none until its
// load ends. UI thread.
void OnPageAddressChanged(int browser_id, const QUrl& url, bool new_document);
// A client let a page of |url|'s server load past a certificate error: its
// pages are no secure connection from then on. UI thread.
void NoteCertificateErrorOverridden(const QUrl& url);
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
