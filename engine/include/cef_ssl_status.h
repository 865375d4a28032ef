// The secure connection a navigation entry came over.

#ifndef CEF_INCLUDE_CEF_SSL_STATUS_H_
#define CEF_INCLUDE_CEF_SSL_STATUS_H_

#include "include/cef_base.h"
#include "include/cef_x509_certificate.h"
#include "include/internal/cef_types_browser.h"

// Values rise with the protocol version from SSL2 (1) to TLS1_3 (6), but QUIC (7) is a separate
// transport, so a plain >= test includes it too.
typedef enum {
  SSL_CONNECTION_VERSION_UNKNOWN = 0,
  SSL_CONNECTION_VERSION_SSL2 = 1,
  SSL_CONNECTION_VERSION_SSL3 = 2,
  SSL_CONNECTION_VERSION_TLS1 = 3,
  SSL_CONNECTION_VERSION_TLS1_1 = 4,
  SSL_CONNECTION_VERSION_TLS1_2 = 5,
  SSL_CONNECTION_VERSION_TLS1_3 = 6,
  SSL_CONNECTION_VERSION_QUIC = 7,
} cef_ssl_version_t;

// Bit flags: a page with both kinds of insecure content gives 1 | 2 = 3, which has no enumerator,
// so test with & rather than ==.
typedef enum {
  SSL_CONTENT_NORMAL_CONTENT = 0,
  SSL_CONTENT_DISPLAYED_INSECURE_CONTENT = 1 << 0,
  SSL_CONTENT_RAN_INSECURE_CONTENT = 1 << 1,
} cef_ssl_content_status_t;

class CefSSLStatus : public virtual CefBaseRefCounted {
 public:
  virtual bool IsSecureConnection() = 0;
  // Non-zero need not mean failure; CefIsCertStatusError separates error bits from informational
  // ones.
  virtual cef_cert_status_t GetCertStatus() = 0;
  virtual cef_ssl_version_t GetSSLVersion() = 0;
  virtual cef_ssl_content_status_t GetContentStatus() = 0;
  virtual CefRefPtr<CefX509Certificate> GetX509Certificate() = 0;
};

#endif  // CEF_INCLUDE_CEF_SSL_STATUS_H_
