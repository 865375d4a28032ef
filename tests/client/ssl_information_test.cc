// The SSL information page of the own browser, opened from its context menu:
// what it shows for the test origin's connection, and how it writes the
// statuses and certificates a connection can report.

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client_test_util.h"
#include "include/cef_parser.h"
#include "menus/context_menu.h"
#include "page_hooks/periphery_registry.h"
#include "pennyloom/browser/client/client_handler_std.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "ssl/ssl_status.h"

namespace {

using client_test::OpenBrowser;
using client_test::PageText;
using client_test::RunLoopUntil;

constexpr char kStartUrl[] = "https://tests/request";
// The menu observer in OpenSSLPage both looks for this command id and returns it as the user's
// choice, so it has to equal the id the context menu gives its entry. With another value the entry
// would count as not offered.
constexpr int kShowSSLInformation = 26503;
// OpenSSLPage waits for a URL that starts with this and then cuts off exactly its length (22
// characters), so what is left is the encoded page alone.
constexpr char kDataPrefix[] = "data:text/html;base64,";

// A server certificate "<b>leaf</b>" (serial 01 02 03, valid from March 5,
// 2024 09:07:03 to December 31, 2035 23:59:58 UTC) issued by "Mid & Co",
// issued in turn by the self-signed 'Root "Q" CA' (valid from the Unix epoch
// to January 1, 2040). Names a certificate's maker may choose freely.
const char kLeafPem[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBKjCB0KADAgECAgMBAgMwCgYIKoZIzj0EAwIwEzERMA8GA1UEAwwITWlkICYg\n"
    "Q28wHhcNMjQwMzA1MDkwNzAzWhcNMzUxMjMxMjM1OTU4WjAWMRQwEgYDVQQDDAs8\n"
    "Yj5sZWFmPC9iPjBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABJdGLuV/ojPKKvBb\n"
    "hTYHTagYF3vD66vTTRq8q3Lbms+tehAwiw1GmgXO8Gre5CFcasuVa6mmpxevJ8m1\n"
    "wv3AJsGjEDAOMAwGA1UdEwEB/wQCMAAwCgYIKoZIzj0EAwIDSQAwRgIhAPNfvYdI\n"
    "q5+kgTTVE8cXL5FGTe38GijfelGLSgmyoao+AiEAlAawbrdlNlV39faDMA1PcJYC\n"
    "D3r8k6/Qaqa1WRumqeE=\n"
    "-----END CERTIFICATE-----\n";
const char kIntermediatePem[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBKjCB0qADAgECAgIMDTAKBggqhkjOPQQDAjAWMRQwEgYDVQQDDAtSb290ICJR\n"
    "IiBDQTAeFw0yMTAxMDEwMDAwMDBaFw0zOTAxMDEwMDAwMDBaMBMxETAPBgNVBAMM\n"
    "CE1pZCAmIENvMFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE+6oEAV80Ng6HClFv\n"
    "N5AJEfVU/ZfcdEwcOJ7l5v/2tXHKK8fk2U40fZaLMluPARQGlbxZQ3DW3CxOPWXK\n"
    "yoHi2KMTMBEwDwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNHADBEAiB7sTLd\n"
    "M5N2xAHazl8UQCjDcdsQPquQMEmyR0CWRvAqXAIgG8PkIjWPtYVzf9is+zWsZwWb\n"
    "jksKwBgAcw0EIJ0SnrE=\n"
    "-----END CERTIFICATE-----\n";
const char kRootPem[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBLTCB1aADAgECAgIKCzAKBggqhkjOPQQDAjAWMRQwEgYDVQQDDAtSb290ICJR\n"
    "IiBDQTAeFw03MDAxMDEwMDAwMDBaFw00MDAxMDEwMDAwMDBaMBYxFDASBgNVBAMM\n"
    "C1Jvb3QgIlEiIENBMFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEzjPrcM54Ni0F\n"
    "TyGyPIsq8RiBKbNds+sfX1dAX55k9gUlyq4JICOpKmFO6QFIRSK+MQTid2/lLRS9\n"
    "SM1QuqV2xKMTMBEwDwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNHADBEAiAI\n"
    "2qPBx3BCNq7c3CEJjro1/qWygcN2f3kGB+bo5TSYngIgEQMLEW6WccW4/o9CS1zn\n"
    "8nWhxZYRMGiAfrZ+jP5Z4DI=\n"
    "-----END CERTIFICATE-----\n";

// Qt answers a null certificate, not an error, for text it can't parse, so callers check isNull()
// before they use the result.
QSslCertificate Certificate(const char* pem) {
  return QSslCertificate(QByteArray(pem), QSsl::Pem);
}

std::string Base64(const QByteArray& bytes) {
  return bytes.toBase64().toStdString();
}

// Counts occurrences that don't overlap, since each search resumes behind the last match: "aa" in
// "aaaa" is found at 0 and at 2, which makes 2. |part| must not be empty: the search would then
// stay at the same place and never end.
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

// Holds one browser on the start page and at most one SSL page window opened from it. SetUp waits
// for the connection's details, OpenSSLPage goes through the menu to the new window and reads its
// HTML back out of its URL, and CloseSSLPage gives the window up so that another can be opened.
// OpenSSLPage expects |window_| to be null when it starts.
class SSLInformationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handler_ = new client::ClientHandlerStd(nullptr, true, kStartUrl);
    browser_ = OpenBrowser(handler_.get(), kStartUrl);
    ASSERT_TRUE(browser_);
    // The details can come later than the page itself, and the tests need them: the first one
    // reads the certificate from the navigation entry straight away.
    ASSERT_TRUE(
        RunLoopUntil([&] { return handler_->HasSSLInformation(browser_); }));
  }

  void TearDown() override {
    // The page's window goes before the browser it was opened from. After a test that stopped at a
    // failed assertion this is also what closes a window still open.
    CloseSSLPage();
    client_test::CloseBrowser(browser_);
  }

  // Closes the page's window and waits until its manager let it go.
  void CloseSSLPage() {
    // Makes a second call harmless: the status test closes the page after each case, and TearDown
    // calls this once more.
    if (!window_)
      return;
    window_->Close(/*force=*/true);
    // One reference left means that |window_| is the last holder. The loop has to run meanwhile,
    // as the other holders let go while the closing is carried out.
    EXPECT_TRUE(RunLoopUntil([&] { return window_->HasOneRef(); }));
    // OpenSSLPage searches for a window while this is null, so a window left here would be taken
    // for the next page's.
    window_ = nullptr;
    page_browser_ = nullptr;
  }

  // Chooses "Show SSL information" in the page's context menu and answers
  // the HTML of the page the new window shows. |window_| is that window.
  std::string OpenSSLPage() {
    cefqt::ContextMenuData data;
    data.type_flags = CM_TYPEFLAG_PAGE;
    data.page_url = kStartUrl;
    bool offered = false;
    // The lambda writes to |offered| on this function's stack, so the observer is taken away again
    // right after the menu has run. It has to be called before RunContextMenu returns, because
    // |offered| is read directly afterwards.
    cefqt::SetContextMenuObserverForTesting(
        [&](CefRefPtr<CefMenuModel> model, const cefqt::ContextMenuData&) {
          for (size_t i = 0; i < model->GetCount(); ++i) {
            offered |= model->GetCommandIdAt(i) == kShowSSLInformation;
          }
          // Without the entry the answer is -1 in place of its id, and |offered| stays false,
          // which is reported as a failure below.
          return offered ? kShowSSLInformation : -1;
        });
    const int id = browser_->GetIdentifier();
    cefqt::RunContextMenu(browser_, cefqt::PeripheryPageForBrowser(id), nullptr,
                          data);
    cefqt::SetContextMenuObserverForTesting(nullptr);
    if (!offered) {
      // The ASSERT macros can't be used in a function that returns a value, so each failure here
      // is recorded and an empty string returned. Callers must check for it, or they would go on
      // to compare an empty page.
      ADD_FAILURE() << "the menu offers no SSL information";
      return std::string();
    }

    // The page's window is the next root window made.
    client::RootWindowManager* manager =
        client::MainContext::Get()->GetRootWindowManager();
    if (!RunLoopUntil([&] {
          // Browser ids grow as browsers are made, so the new window is looked for above the
          // opener's id: with id 5, the ids 6 to 68 are tried and the first that has a window is
          // taken. The opener stays the same through all the status cases while each opens a new
          // window, so looking at id + 1 alone would not do.
          for (int next = id + 1; next < id + 64 && !window_; ++next) {
            window_ = manager->GetWindowForBrowser(next);
          }
          return window_ != nullptr;
        })) {
      ADD_FAILURE() << "no window for the SSL information page";
      return std::string();
    }
    page_browser_ = window_->GetBrowser();
    std::string url;
    // Both conditions are needed: the new browser may not have reached its data URL yet, or may
    // have it and still be loading. |url| keeps the value last seen, which serves the failure
    // message as well as the decoding below.
    const bool shown = RunLoopUntil([&] {
      url = page_browser_->GetMainFrame()->GetURL().ToString();
      return url.rfind(kDataPrefix, 0) == 0 && !page_browser_->IsLoading();
    });
    if (!shown) {
      ADD_FAILURE() << "the window shows " << url;
      return std::string();
    }
    // Percent escapes are undone before base64, because base64's own characters can be escaped in
    // a URL: "%3D" has to become "=" again first.
    return QByteArray::fromBase64(
               QByteArray::fromPercentEncoding(
                   QByteArray::fromStdString(url.substr(strlen(kDataPrefix)))))
        .toStdString();
  }

  CefRefPtr<client::ClientHandlerStd> handler_;
  CefRefPtr<CefBrowser> browser_;
  scoped_refptr<client::RootWindow> window_;
  CefRefPtr<CefBrowser> page_browser_;
};

TEST_F(SSLInformationTest, ShowsTheTestOriginsConnectionAndCertificate) {
  // Taken from the engine's own status before the page is opened, so the page's DER bytes are
  // compared with a source other than the page.
  CefRefPtr<CefX509Certificate> certificate = browser_->GetHost()
                                                  ->GetVisibleNavigationEntry()
                                                  ->GetSSLStatus()
                                                  ->GetX509Certificate();
  ASSERT_TRUE(certificate);
  const std::string html = OpenSSLPage();
  ASSERT_FALSE(html.empty());

  // The scheme's default port: the host alone.
  EXPECT_EQ(
      "<html><head><title>SSL Information</title></head>"
      "<body bgcolor=\"white\"><h3>SSL Connection</h3>"
      "<table border=1><tr><th>Field</th><th>Value</th></tr>"
      "<tr><td>Server</td><td>tests</td></tr>"
      "<tr><td>SSL Version</td><td>SSL_CONNECTION_VERSION_TLS1_3</td></tr>"
      "<tr><td>Content Status</td><td>SSL_CONTENT_NORMAL_CONTENT</td></tr>"
      "</table>"
      "<h3>X.509 Certificate Information:</h3>"
      "<table border=1><tr><th>Field</th><th>Value</th></tr>"
      // Made on the spot and signed by itself.
      "<tr><td>Status</td><td>CERT_STATUS_AUTHORITY_INVALID<br/></td></tr>"
      "<tr><td>Subject</td><td>tests</td></tr>"
      "<tr><td>Issuer</td><td>tests</td></tr>",
      html.substr(0, html.find("<tr><td>Serial #*</td>")));
  // The exact comparison above ends before the serial number, as this certificate is made on the
  // spot and its remaining values aren't known beforehand. They are covered through its DER
  // encoding instead. Were the serial row missing, the whole page would be compared and the check
  // would fail.
  CefRefPtr<CefBinaryValue> der = certificate->GetDEREncoded();
  std::string der_bytes(der->GetSize(), '\0');
  der->GetData(der_bytes.data(), der_bytes.size(), 0);
  // One row exactly: the certificate signed itself, so no issuers follow it.
  EXPECT_EQ(1U, Count(html, "<tr><td>DER Encoded*</td>"));
  EXPECT_NE(std::string::npos,
            html.find(Base64(QByteArray::fromStdString(der_bytes))));
  EXPECT_TRUE(html.ends_with(
      "</table> * Displayed value is base64 encoded.</body></html>"));

  // A window without controls, windowless as the own browser is not.
  EXPECT_FALSE(window_->WithWindowlessRendering());
  // |html| was decoded from the URL; this text comes from the page itself and shows that the
  // engine rendered it.
  const std::string text = PageText(page_browser_);
  EXPECT_NE(std::string::npos, text.find("SSL Connection"));
  EXPECT_NE(std::string::npos, text.find("CERT_STATUS_AUTHORITY_INVALID"));
}

struct StatusCase {
  const char* name;
  cef_ssl_version_t version;
  // Plain integers, because flags joined with | give an int, and because some cases set bits that
  // have no name. The test casts them to the engine's types.
  int content_status;
  int cert_status;
  // PEM texts in the order the connection reports them: the server's certificate, then its
  // issuers. Empty stands for a connection without a certificate.
  std::vector<const char*> chain;
  // Parts of the page, each in full.
  std::vector<std::string> shown;
  std::vector<std::string> not_shown;
  // Text the rendered page shows, when checked.
  const char* shown_as_text = nullptr;
  // The page the status is for, when not the start page.
  const char* url = nullptr;
};

// Escapes nothing: |value| has to be written as the page's HTML has it, so the issuer "Mid & Co"
// is passed as "Mid &amp; Co".
std::string Row(const std::string& field, const std::string& value) {
  return "<tr><td>" + field + "</td><td>" + value + "</td></tr>";
}

// Rows joined with + must follow each other directly in the page, while separate entries may stand
// anywhere. The status rules covered: no bits leave the Status row out, bits without a name alone
// (0x8) give "&nbsp;", and in 0x1FFFFF, which is 21 bits, the 17 named ones are written and the
// other 4 passed over. Content status 0 is written as normal content, without the "<br/>" that
// ends each flag. The serial 01 02 03 appears as its base64, "AQID".
const StatusCase kStatusCases[] = {
    {"mixed content, two issuers, names with markup",
     SSL_CONNECTION_VERSION_TLS1_2,
     SSL_CONTENT_DISPLAYED_INSECURE_CONTENT | SSL_CONTENT_RAN_INSECURE_CONTENT,
     CERT_STATUS_COMMON_NAME_INVALID | CERT_STATUS_AUTHORITY_INVALID,
     {kLeafPem, kIntermediatePem, kRootPem},
     {Row("SSL Version", "SSL_CONNECTION_VERSION_TLS1_2"),
      Row("Content Status",
          "SSL_CONTENT_DISPLAYED_INSECURE_CONTENT<br/>"
          "SSL_CONTENT_RAN_INSECURE_CONTENT<br/>"),
      Row("Status",
          "CERT_STATUS_COMMON_NAME_INVALID<br/>"
          "CERT_STATUS_AUTHORITY_INVALID<br/>"),
      Row("Subject", "&lt;b&gt;leaf&lt;/b&gt;") +
          Row("Issuer", "Mid &amp; Co") + Row("Serial #*", "AQID") +
          Row("Valid Start", "March 5, 2024 09:07:03") +
          Row("Valid Expiry", "December 31, 2035 23:59:58")},
     {"<b>leaf"},
     // A name with markup is text, not markup.
     "<b>leaf</b>"},
    // Only values the types can hold: others would be undefined behaviour.
    {"unknown version, self-signed certificate from the epoch",
     SSL_CONNECTION_VERSION_UNKNOWN,
     0,
     0x8,
     {kRootPem},
     {Row("SSL Version", "SSL_CONNECTION_VERSION_UNKNOWN"),
      Row("Content Status", "SSL_CONTENT_NORMAL_CONTENT"),
      Row("Status", "&nbsp;"),
      Row("Subject", "Root &quot;Q&quot; CA") +
          Row("Issuer", "Root &quot;Q&quot; CA") + Row("Serial #*", "Cgs=") +
          Row("Valid Start", "Unspecified") +
          Row("Valid Expiry", "January 1, 2040 00:00:00")},
     {}},
    {"every listed status bit, and unlisted ones",
     SSL_CONNECTION_VERSION_QUIC,
     SSL_CONTENT_NORMAL_CONTENT,
     // All seventeen listed bits, and 0x8, 0x200, 0x1000, 0x40000.
     0x1FFFFF,
     {kRootPem},
     {Row("SSL Version", "SSL_CONNECTION_VERSION_QUIC"),
      Row("Status",
          "CERT_STATUS_COMMON_NAME_INVALID<br/>"
          "CERT_STATUS_DATE_INVALID<br/>"
          "CERT_STATUS_AUTHORITY_INVALID<br/>"
          "CERT_STATUS_NO_REVOCATION_MECHANISM<br/>"
          "CERT_STATUS_UNABLE_TO_CHECK_REVOCATION<br/>"
          "CERT_STATUS_REVOKED<br/>"
          "CERT_STATUS_INVALID<br/>"
          "CERT_STATUS_WEAK_SIGNATURE_ALGORITHM<br/>"
          "CERT_STATUS_NON_UNIQUE_NAME<br/>"
          "CERT_STATUS_WEAK_KEY<br/>"
          "CERT_STATUS_PINNED_KEY_MISSING<br/>"
          "CERT_STATUS_NAME_CONSTRAINT_VIOLATION<br/>"
          "CERT_STATUS_VALIDITY_TOO_LONG<br/>"
          "CERT_STATUS_IS_EV<br/>"
          "CERT_STATUS_REV_CHECKING_ENABLED<br/>"
          "CERT_STATUS_SHA1_SIGNATURE_PRESENT<br/>"
          "CERT_STATUS_CT_COMPLIANCE_FAILED<br/>")},
     {}},
    {"no status bits",
     SSL_CONNECTION_VERSION_UNKNOWN,
     SSL_CONTENT_DISPLAYED_INSECURE_CONTENT,
     CERT_STATUS_NONE,
     {kLeafPem},
     {Row("SSL Version", "SSL_CONNECTION_VERSION_UNKNOWN"),
      Row("Content Status", "SSL_CONTENT_DISPLAYED_INSECURE_CONTENT<br/>") +
          "</table><h3>X.509 Certificate Information:</h3>"
          "<table border=1><tr><th>Field</th><th>Value</th></tr>" +
          Row("Subject", "&lt;b&gt;leaf&lt;/b&gt;")},
     {"<tr><td>Status</td>"}},
    {"SSL 2, no certificate",
     SSL_CONNECTION_VERSION_SSL2,
     0,
     0,
     {},
     {Row("SSL Version", "SSL_CONNECTION_VERSION_SSL2") +
      Row("Content Status", "SSL_CONTENT_NORMAL_CONTENT") +
      "</table></body></html>"},
     {"X.509"}},
    {"SSL 3",
     SSL_CONNECTION_VERSION_SSL3,
     0,
     0,
     {},
     {Row("SSL Version", "SSL_CONNECTION_VERSION_SSL3")},
     {}},
    {"TLS 1",
     SSL_CONNECTION_VERSION_TLS1,
     0,
     0,
     {},
     {Row("SSL Version", "SSL_CONNECTION_VERSION_TLS1")},
     {}},
    {"TLS 1.1",
     SSL_CONNECTION_VERSION_TLS1_1,
     0,
     0,
     {},
     {Row("SSL Version", "SSL_CONNECTION_VERSION_TLS1_1")},
     {}},
};

TEST_F(SSLInformationTest, WritesStatusesAndCertificates) {
  for (const StatusCase& c : kStatusCases) {
    SCOPED_TRACE(c.name);
    QList<QSslCertificate> chain;
    for (const char* pem : c.chain) {
      chain.append(Certificate(pem));
      // Stops at a PEM text that didn't parse, which would otherwise show up later as a puzzling
      // difference in the page.
      ASSERT_FALSE(chain.last().isNull());
    }
    const char* url = c.url ? c.url : kStartUrl;
    if (browser_->GetMainFrame()->GetURL().ToString() != url) {
      ASSERT_TRUE(client_test::LoadAndWait(browser_, url));
    }
    // Set after the browser is at |url|, since the status is given for that browser and address,
    // and before the menu is opened, since the page is written from it.
    cefqt::SetSSLStatusForTesting(
        browser_->GetIdentifier(), QUrl(url), c.version,
        static_cast<cef_ssl_content_status_t>(c.content_status),
        static_cast<cef_cert_status_t>(c.cert_status), chain);
    const std::string html = OpenSSLPage();
    ASSERT_FALSE(html.empty());
    for (const std::string& part : c.shown) {
      EXPECT_NE(std::string::npos, html.find(part)) << part << "\n" << html;
    }
    for (const std::string& part : c.not_shown) {
      EXPECT_EQ(std::string::npos, html.find(part)) << part << "\n" << html;
    }
    // The server's own certificate first, then its issuers.
    EXPECT_EQ(chain.size(), Count(html, "<tr><td>DER Encoded*</td>"));
    EXPECT_EQ(chain.size(), Count(html, "<tr><td>PEM Encoded*</td>"));
    // |at| is carried from one search to the next, which checks the order and not just the
    // presence: DER then PEM of the first certificate, then the same for its issuers. Once a
    // search fails, |at| is npos and the later ones fail too. With an empty chain the loop does
    // nothing, and the two counts above must be 0.
    size_t at = 0;
    for (const QSslCertificate& certificate : chain) {
      at = html.find(Base64(certificate.toDer()), at);
      EXPECT_NE(std::string::npos, at);
      // The PEM text is itself base64 inside its header and footer lines; the page encodes that
      // whole text once more.
      at = html.find(Base64(certificate.toPem()), at);
      EXPECT_NE(std::string::npos, at);
    }
    if (c.shown_as_text) {
      // Rendered text tells escaped markup from live markup: an escaped name reads "<b>leaf</b>"
      // here, while a live tag would leave just "leaf".
      const std::string text = PageText(page_browser_);
      EXPECT_NE(std::string::npos, text.find(c.shown_as_text)) << text;
    }
    // Frees |window_| for the next case, whose OpenSSLPage would otherwise read this case's page
    // again.
    CloseSSLPage();
  }
}

}  // namespace
