/*
 * Turns the engine's SSL status of a page into a standalone HTML document in two steps.
 * SslInformationOf copies what is needed out of the CEF objects into plain structs, and
 * SslInformationPageHtml builds the markup from those structs alone, so the second step touches no
 * certificate object. The helpers in between turn single values into table cells, where a missing
 * name or binary value becomes a non-breaking space. Certificate names, host and port pass through
 * EscapeForHtml, while binary fields are shown as base64, whose alphabet holds no markup
 * characters.
 */
#include "pennyloom/browser/client/ssl_information_page.h"

#include <cstdio>
#include <sstream>
#include <utility>

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "include/cef_x509_certificate.h"
#include "shared/common/string_util.h"

namespace client {

namespace {

// A zero time counts as unset, so a date of exactly 1 January 1970, 00:00:00 UTC also gives
// "Unspecified". The month is checked before it indexes the zero-based kMonths: month 3 reads
// kMonths[2], "March".
std::string GetTimeString(const CefTime& value) {
  if (value.GetTimeT() == 0) {
    return "Unspecified";
  }
  static const char* kMonths[] = {
      "January", "February", "March",     "April",   "May",      "June",
      "July",    "August",   "September", "October", "November", "December"};
  if (value.month < 1 || value.month > 12) {
    return "Invalid";
  }
  // Three two-digit numbers, two colons and the terminator take 9 bytes; snprintf cuts off
  // whatever would not fit.
  char time[16];
  std::snprintf(time, sizeof(time), "%02d:%02d:%02d", value.hour, value.minute,
                value.second);
  std::stringstream ss;
  ss << kMonths[value.month - 1] << " " << value.day_of_month << ", "
     << value.year << " " << time;
  return ss.str();
}

// Certificate dates arrive in this form and must be split into calendar fields first. A value that
// cannot be converted gives the same "Invalid" as a month out of range.
std::string GetTimeString(const CefBaseTime& value) {
  CefTime time;
  if (!cef_time_from_basetime(value, &time)) {
    return "Invalid";
  }
  return GetTimeString(time);
}

// Only nullopt gets the placeholder; a value that is present but empty still goes through the
// encoder.
std::string GetBinaryString(const std::optional<std::string>& value) {
  if (!value) {
    return "&nbsp;";
  }
  return CefBase64Encode(value->data(), value->size()).ToString();
}

// Copies the bytes, so the result does not depend on the engine's object afterwards. The string is
// sized up front and filled in place, which keeps NUL bytes inside the data.
std::optional<std::string> BytesOf(CefRefPtr<CefBinaryValue> value) {
  if (!value) {
    return std::nullopt;
  }
  const size_t size = value->GetSize();
  std::string data(size, '\0');
  value->GetData(data.data(), size, 0);
  return data;
}

std::optional<std::string> NameOf(CefRefPtr<CefX509CertPrincipal> principal) {
  if (!principal) {
    return std::nullopt;
  }
  return principal->GetDisplayName().ToString();
}

// The status is a bit mask, so several names can appear, one per line and in table order: a
// certificate both expired and revoked gives
// "CERT_STATUS_DATE_INVALID<br/>CERT_STATUS_REVOKED<br/>". Bits that are not in the table add
// nothing, and the placeholder is returned when no bit matched.
std::string GetCertStatusString(cef_cert_status_t status) {
  static const std::pair<int, const char*> kFlags[] = {
      {CERT_STATUS_COMMON_NAME_INVALID, "CERT_STATUS_COMMON_NAME_INVALID"},
      {CERT_STATUS_DATE_INVALID, "CERT_STATUS_DATE_INVALID"},
      {CERT_STATUS_AUTHORITY_INVALID, "CERT_STATUS_AUTHORITY_INVALID"},
      {CERT_STATUS_NO_REVOCATION_MECHANISM,
       "CERT_STATUS_NO_REVOCATION_MECHANISM"},
      {CERT_STATUS_UNABLE_TO_CHECK_REVOCATION,
       "CERT_STATUS_UNABLE_TO_CHECK_REVOCATION"},
      {CERT_STATUS_REVOKED, "CERT_STATUS_REVOKED"},
      {CERT_STATUS_INVALID, "CERT_STATUS_INVALID"},
      {CERT_STATUS_WEAK_SIGNATURE_ALGORITHM,
       "CERT_STATUS_WEAK_SIGNATURE_ALGORITHM"},
      {CERT_STATUS_NON_UNIQUE_NAME, "CERT_STATUS_NON_UNIQUE_NAME"},
      {CERT_STATUS_WEAK_KEY, "CERT_STATUS_WEAK_KEY"},
      {CERT_STATUS_PINNED_KEY_MISSING, "CERT_STATUS_PINNED_KEY_MISSING"},
      {CERT_STATUS_NAME_CONSTRAINT_VIOLATION,
       "CERT_STATUS_NAME_CONSTRAINT_VIOLATION"},
      {CERT_STATUS_VALIDITY_TOO_LONG, "CERT_STATUS_VALIDITY_TOO_LONG"},
      {CERT_STATUS_IS_EV, "CERT_STATUS_IS_EV"},
      {CERT_STATUS_REV_CHECKING_ENABLED, "CERT_STATUS_REV_CHECKING_ENABLED"},
      {CERT_STATUS_SHA1_SIGNATURE_PRESENT,
       "CERT_STATUS_SHA1_SIGNATURE_PRESENT"},
      {CERT_STATUS_CT_COMPLIANCE_FAILED, "CERT_STATUS_CT_COMPLIANCE_FAILED"},
  };
  std::string result;
  for (const auto& [flag, name] : kFlags) {
    if (status & flag) {
      result += std::string(name) + "<br/>";
    }
  }
  return result.empty() ? "&nbsp;" : result;
}

std::string GetSSLVersionString(cef_ssl_version_t version) {
  switch (version) {
    case SSL_CONNECTION_VERSION_UNKNOWN:
      return "SSL_CONNECTION_VERSION_UNKNOWN";
    case SSL_CONNECTION_VERSION_SSL2:
      return "SSL_CONNECTION_VERSION_SSL2";
    case SSL_CONNECTION_VERSION_SSL3:
      return "SSL_CONNECTION_VERSION_SSL3";
    case SSL_CONNECTION_VERSION_TLS1:
      return "SSL_CONNECTION_VERSION_TLS1";
    case SSL_CONNECTION_VERSION_TLS1_1:
      return "SSL_CONNECTION_VERSION_TLS1_1";
    case SSL_CONNECTION_VERSION_TLS1_2:
      return "SSL_CONNECTION_VERSION_TLS1_2";
    case SSL_CONNECTION_VERSION_TLS1_3:
      return "SSL_CONNECTION_VERSION_TLS1_3";
    case SSL_CONNECTION_VERSION_QUIC:
      return "SSL_CONNECTION_VERSION_QUIC";
  }
  // The switch has no default, so a value outside its cases ends here and leaves the cell empty.
  return std::string();
}

std::string GetContentStatusString(cef_ssl_content_status_t status) {
  // Normal content is the zero value, which no mask test could detect, so it is compared for
  // equality before the flags are looked at.
  if (status == SSL_CONTENT_NORMAL_CONTENT) {
    return "SSL_CONTENT_NORMAL_CONTENT";
  }
  std::string result;
  if (status & SSL_CONTENT_DISPLAYED_INSECURE_CONTENT) {
    result += "SSL_CONTENT_DISPLAYED_INSECURE_CONTENT<br/>";
  }
  if (status & SSL_CONTENT_RAN_INSECURE_CONTENT) {
    result += "SSL_CONTENT_RAN_INSECURE_CONTENT<br/>";
  }
  return result.empty() ? "&nbsp;" : result;
}

// Only the name is escaped. Escaping the placeholder as well would show the entity's text instead
// of a blank.
std::string PrincipalName(const std::optional<std::string>& name) {
  return name ? EscapeForHtml(*name) : "&nbsp;";
}

std::string GetCertificateInformation(const SslCertificateDetails& cert) {
  std::stringstream ss;
  ss << "<h3>X.509 Certificate Information:</h3>"
        "<table border=1><tr><th>Field</th><th>Value</th></tr>";
  // The status row is left out when no flag is set at all.
  if (cert.status != CERT_STATUS_NONE) {
    ss << "<tr><td>Status</td><td>" << GetCertStatusString(cert.status)
       << "</td></tr>";
  }
  ss << "<tr><td>Subject</td><td>" << PrincipalName(cert.subject)
     << "</td></tr><tr><td>Issuer</td><td>" << PrincipalName(cert.issuer)
     << "</td></tr><tr><td>Serial #*</td><td>"
     << GetBinaryString(cert.serial_number) << "</td></tr>"
     << "<tr><td>Valid Start</td><td>" << GetTimeString(cert.valid_start)
     << "</td></tr><tr><td>Valid Expiry</td><td>"
     << GetTimeString(cert.valid_expiry) << "</td></tr>";
  // Each chain entry adds a DER row and a PEM row, the server's own certificate first. The
  // asterisk in the row names points to the base64 note under the table.
  for (const SslCertificateEncodings& encodings : cert.chain) {
    ss << "<tr><td>DER Encoded*</td>"
          "<td style=\"max-width:800px;overflow:scroll;\">"
       << GetBinaryString(encodings.der)
       << "</td></tr><tr><td>PEM Encoded*</td>"
          "<td style=\"max-width:800px;overflow:scroll;\">"
       << GetBinaryString(encodings.pem) << "</td></tr>";
  }
  ss << "</table> * Displayed value is base64 encoded.";
  return ss.str();
}

// |cert| must not be null, as it is used unchecked; SslInformationOf calls this only when the
// status holds a certificate.
SslCertificateDetails CertificateDetailsOf(CefRefPtr<CefX509Certificate> cert,
                                           cef_cert_status_t status) {
  SslCertificateDetails details;
  details.status = status;
  details.subject = NameOf(cert->GetSubject());
  details.issuer = NameOf(cert->GetIssuer());
  details.serial_number = BytesOf(cert->GetSerialNumber());
  details.valid_start = cert->GetValidStart();
  details.valid_expiry = cert->GetValidExpiry();

  CefX509Certificate::IssuerChainBinaryList der_chain_list;
  CefX509Certificate::IssuerChainBinaryList pem_chain_list;
  cert->GetDEREncodedIssuerChain(der_chain_list);
  cert->GetPEMEncodedIssuerChain(pem_chain_list);
  // The loop below runs over the DER list's size but indexes both lists, so unequal sizes would
  // read past the end of the PEM list. CHECK ends the process in that case.
  CHECK_EQ(der_chain_list.size(), pem_chain_list.size());
  // The issuer lists are appended after the server's own certificate, so two issuers give a chain
  // of three entries.
  details.chain.push_back(
      {BytesOf(cert->GetDEREncoded()), BytesOf(cert->GetPEMEncoded())});
  for (size_t i = 0U; i < der_chain_list.size(); ++i) {
    details.chain.push_back(
        {BytesOf(der_chain_list[i]), BytesOf(pem_chain_list[i])});
  }
  return details;
}

}  // namespace

// |status| must not be null. The address is stored as given and is parsed only when the HTML is
// written.
SslInformation SslInformationOf(const std::string& url,
                                CefRefPtr<CefSSLStatus> status) {
  SslInformation information;
  information.url = url;
  information.version = status->GetSSLVersion();
  information.content_status = status->GetContentStatus();
  // Without a certificate the field stays nullopt, and the page then leaves out the whole
  // certificate table.
  if (CefRefPtr<CefX509Certificate> cert = status->GetX509Certificate()) {
    information.certificate =
        CertificateDetailsOf(cert, status->GetCertStatus());
  }
  return information;
}

std::string SslInformationPageHtml(const SslInformation& information) {
  std::stringstream ss;
  ss << "<html><head><title>SSL Information</title></head>"
        "<body bgcolor=\"white\">"
        "<h3>SSL Connection</h3>"
        "<table border=1><tr><th>Field</th><th>Value</th></tr>";

  CefURLParts urlparts;
  if (CefParseURL(information.url, urlparts)) {
    const std::string port = urlparts.port.ToString();
    ss << "<tr><td>Server</td><td>" << EscapeForHtml(urlparts.host.ToString());
    if (!port.empty()) {
      ss << ":" << EscapeForHtml(port);
    }
    ss << "</td></tr>";
  }

  ss << "<tr><td>SSL Version</td><td>"
     << GetSSLVersionString(information.version) << "</td></tr>";
  ss << "<tr><td>Content Status</td><td>"
     << GetContentStatusString(information.content_status) << "</td></tr>";
  ss << "</table>";

  if (information.certificate) {
    ss << GetCertificateInformation(*information.certificate);
  }

  ss << "</body></html>";
  return ss.str();
}

}  // namespace client
