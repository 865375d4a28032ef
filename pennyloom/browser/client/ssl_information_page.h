// The SSL information page: what the engine reports of the connection of
// the page on screen, written as HTML.

#ifndef PENNYLOOM_BROWSER_CLIENT_SSL_INFORMATION_PAGE_H_
#define PENNYLOOM_BROWSER_CLIENT_SSL_INFORMATION_PAGE_H_

#include <optional>
#include <string>
#include <vector>

#include "include/cef_ssl_status.h"

namespace client {

// One certificate of the chain: its DER and PEM encodings (raw bytes;
// nullopt when the engine gave none).
struct SslCertificateEncodings {
  std::optional<std::string> der;
  std::optional<std::string> pem;
};

// The server's certificate as the page shows it.
struct SslCertificateDetails {
  cef_cert_status_t status = CERT_STATUS_NONE;
  // Display names; nullopt when the certificate has no such principal.
  std::optional<std::string> subject;
  std::optional<std::string> issuer;
  std::optional<std::string> serial_number;  // raw bytes
  CefBaseTime valid_start = {};
  CefBaseTime valid_expiry = {};
  // The server's own certificate first, then its issuers.
  std::vector<SslCertificateEncodings> chain;
};

struct SslInformation {
  std::string url;  // the page's address; its host and port are shown
  cef_ssl_version_t version = SSL_CONNECTION_VERSION_UNKNOWN;
  cef_ssl_content_status_t content_status = SSL_CONTENT_NORMAL_CONTENT;
  std::optional<SslCertificateDetails> certificate;
};

// Takes what the page shows from the engine's status of |url|.
SslInformation SslInformationOf(const std::string& url,
                                CefRefPtr<CefSSLStatus> status);

// The page's HTML. Text that comes from a certificate is escaped: its names
// are chosen by whoever made it.
std::string SslInformationPageHtml(const SslInformation& information);

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_SSL_INFORMATION_PAGE_H_
