// Copyright (c) The Pennyloom authors. All rights reserved.

#include "ssl/ssl_status.h"

#include <QDateTime>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include <map>
#include <set>

#include "core/host_display.h"
#include "page_hooks/periphery_hooks.h"
#include "page_hooks/periphery_registry.h"
#include "test_origin/test_origin.h"
#include "test_origin/test_origin_server.h"

namespace cefqt {

namespace {

// Microseconds between 1601-01-01 (the base of CefBaseTime) and 1970-01-01.
constexpr int64_t kUnixEpochMicroseconds = 11644473600000000LL;

// Milliseconds become microseconds and are shifted to the 1601 base: one second after 1970 is 1000
// * 1000 + 11644473600000000 = 11644473601000000. An invalid time gives 0.
CefBaseTime ToBaseTime(const QDateTime& time) {
  CefBaseTime result;
  result.val = time.isValid()
                   ? time.toMSecsSinceEpoch() * 1000 + kUnixEpochMicroseconds
                   : 0;
  return result;
}

// Empty input gives null rather than an empty value, so callers of the certificate getters must
// expect null.
CefRefPtr<CefBinaryValue> ToBinary(const QByteArray& bytes) {
  if (bytes.isEmpty())
    return nullptr;
  return CefBinaryValue::Create(bytes.constData(),
                                static_cast<size_t>(bytes.size()));
}

QString First(const QStringList& values) {
  return values.isEmpty() ? QString() : values.first();
}

// One class serves both names in a certificate: |subject_| decides in Info() whether the subject's
// or the issuer's attributes are read.
class X509Principal : public CefX509CertPrincipal {
 public:
  X509Principal(const QSslCertificate& certificate, bool subject)
      : certificate_(certificate), subject_(subject) {}

  CefString GetDisplayName() override {
    // The order is the preference: a certificate with no common name but the organization
    // "Example" is displayed as "Example". If all three are empty, so is the result.
    for (auto attribute :
         {QSslCertificate::CommonName, QSslCertificate::Organization,
          QSslCertificate::OrganizationalUnitName}) {
      const QString value = First(Info(attribute));
      if (!value.isEmpty())
        return value.toStdString();
    }
    return CefString();
  }
  CefString GetCommonName() override {
    return First(Info(QSslCertificate::CommonName)).toStdString();
  }
  CefString GetLocalityName() override {
    return First(Info(QSslCertificate::LocalityName)).toStdString();
  }
  CefString GetStateOrProvinceName() override {
    return First(Info(QSslCertificate::StateOrProvinceName)).toStdString();
  }
  CefString GetCountryName() override {
    return First(Info(QSslCertificate::CountryName)).toStdString();
  }
  void GetOrganizationNames(std::vector<CefString>& names) override {
    // A name may hold several organizations, so all are appended, whereas the single-value getters
    // take the first. |names| is not cleared.
    for (const QString& name : Info(QSslCertificate::Organization))
      names.push_back(name.toStdString());
  }
  void GetOrganizationUnitNames(std::vector<CefString>& names) override {
    for (const QString& name : Info(QSslCertificate::OrganizationalUnitName))
      names.push_back(name.toStdString());
  }

 private:
  QStringList Info(QSslCertificate::SubjectInfo attribute) const {
    return subject_ ? certificate_.subjectInfo(attribute)
                    : certificate_.issuerInfo(attribute);
  }

  // The principal has its own copy, so it stays usable after the X509Certificate that made it is
  // released.
  const QSslCertificate certificate_;
  const bool subject_;
  IMPLEMENT_REFCOUNTING(X509Principal);
};

// The chain starts with the certificate itself, followed by its issuers. The getters call first()
// without checking, so the chain must not be empty; MakeX509Certificate() ensures that, and
// objects should be made only through it.
class X509Certificate : public CefX509Certificate {
 public:
  explicit X509Certificate(const QList<QSslCertificate>& chain)
      : chain_(chain) {}

  CefRefPtr<CefX509CertPrincipal> GetSubject() override {
    return new X509Principal(chain_.first(), /*subject=*/true);
  }
  CefRefPtr<CefX509CertPrincipal> GetIssuer() override {
    return new X509Principal(chain_.first(), /*subject=*/false);
  }
  CefRefPtr<CefBinaryValue> GetSerialNumber() override {
    // Qt gives the serial as hex bytes separated by colons.
    QByteArray hex = chain_.first().serialNumber();
    // fromHex() then sees digits alone: "01:a2:ff" becomes "01a2ff" and yields three bytes.
    hex.replace(":", "");
    return ToBinary(QByteArray::fromHex(hex));
  }
  CefBaseTime GetValidStart() override {
    return ToBaseTime(chain_.first().effectiveDate());
  }
  CefBaseTime GetValidExpiry() override {
    return ToBaseTime(chain_.first().expiryDate());
  }
  CefRefPtr<CefBinaryValue> GetDEREncoded() override {
    return ToBinary(chain_.first().toDer());
  }
  CefRefPtr<CefBinaryValue> GetPEMEncoded() override {
    return ToBinary(chain_.first().toPem());
  }
  size_t GetIssuerChainSize() override {
    // The certificate itself does not count as an issuer, so a chain of three gives 2. On an empty
    // chain the subtraction would wrap to a huge size.
    return static_cast<size_t>(chain_.size() - 1);
  }
  void GetDEREncodedIssuerChain(IssuerChainBinaryList& chain) override {
    // Index 0 is the certificate itself and is skipped, which keeps the number of entries added
    // equal to GetIssuerChainSize().
    for (qsizetype i = 1; i < chain_.size(); ++i)
      chain.push_back(ToBinary(chain_[i].toDer()));
  }
  void GetPEMEncodedIssuerChain(IssuerChainBinaryList& chain) override {
    for (qsizetype i = 1; i < chain_.size(); ++i)
      chain.push_back(ToBinary(chain_[i].toPem()));
  }

 private:
  const QList<QSslCertificate> chain_;
  IMPLEMENT_REFCOUNTING(X509Certificate);
};

// The certificate may be null, when MakeSSLInfo() was given no usable chain.
class SSLInfo : public CefSSLInfo {
 public:
  SSLInfo(cef_cert_status_t status, CefRefPtr<CefX509Certificate> certificate)
      : status_(status), certificate_(certificate) {}
  cef_cert_status_t GetCertStatus() override { return status_; }
  CefRefPtr<CefX509Certificate> GetX509Certificate() override {
    return certificate_;
  }

 private:
  const cef_cert_status_t status_;
  const CefRefPtr<CefX509Certificate> certificate_;
  IMPLEMENT_REFCOUNTING(SSLInfo);
};

// The defaults matter: they are what SSLStatus reports while a probe is still running or after it
// failed, namely an unknown version, no errors and an empty chain.
struct ProbeResult {
  QUrl url;
  cef_ssl_version_t version = SSL_CONNECTION_VERSION_UNKNOWN;
  cef_cert_status_t cert_status = CERT_STATUS_NONE;
  // Mixed content is not reported by the web engine.
  cef_ssl_content_status_t content_status = SSL_CONTENT_NORMAL_CONTENT;
  QList<QSslCertificate> chain;
};

// What the load of a browser's page showed of its connection.
struct PageSecurity {
  // The document this record belongs to. GetVisibleNavigationEntry() compares it with the page's
  // current address and ignores the record if they differ.
  QUrl url;
  // Loaded over https with a certificate the web engine accepted.
  bool secure = false;
  // The main frame's certificate error, for a page that failed on one.
  cef_cert_status_t certificate_error = CERT_STATUS_NONE;
};

// A snapshot: both records are copied, so an object the client holds stays valid and unchanged
// when the browser navigates and ForgetSSLStatus() erases the map entries.
class SSLStatus : public CefSSLStatus {
 public:
  // |probe| holds the connection's details once the probe is done.
  SSLStatus(const PageSecurity& page, const ProbeResult* probe)
      : page_(page), probe_(probe ? *probe : ProbeResult()) {}
  bool IsSecureConnection() override { return page_.secure; }
  cef_cert_status_t GetCertStatus() override {
    // The probe's finding counts only for a page recorded as secure; otherwise the error kept with
    // the page is reported, whatever the probe found. A secure page whose probe has not finished
    // reports CERT_STATUS_NONE.
    return page_.secure ? probe_.cert_status : page_.certificate_error;
  }
  cef_ssl_version_t GetSSLVersion() override { return probe_.version; }
  cef_ssl_content_status_t GetContentStatus() override {
    return probe_.content_status;
  }
  CefRefPtr<CefX509Certificate> GetX509Certificate() override {
    // Null until a probe has delivered a chain, and also for a page that failed on its
    // certificate, because no probe is started for it.
    return MakeX509Certificate(probe_.chain);
  }

 private:
  const PageSecurity page_;
  const ProbeResult probe_;
  IMPLEMENT_REFCOUNTING(SSLStatus);
};

// Holds values read from the page at one moment, so it does not follow later navigations.
// |ssl_status| may be null.
class NavigationEntry : public CefNavigationEntry {
 public:
  NavigationEntry(const QUrl& url,
                  const QUrl& original_url,
                  const QString& title,
                  TransitionType transition,
                  CefRefPtr<CefSSLStatus> ssl_status)
      : url_(url),
        original_url_(original_url),
        title_(title),
        transition_(transition),
        ssl_status_(ssl_status) {}

  bool IsValid() override { return url_.isValid(); }
  CefString GetURL() override { return UrlForEmbedder(url_); }
  CefString GetDisplayURL() override {
    return UrlForEmbedder(url_.adjusted(QUrl::RemovePassword));
  }
  CefString GetOriginalURL() override { return UrlForEmbedder(original_url_); }
  CefString GetTitle() override { return title_.toStdString(); }
  TransitionType GetTransitionType() override { return transition_; }
  bool HasPostData() override { return false; }
  CefBaseTime GetCompletionTime() override { return CefBaseTime(); }
  int GetHttpStatusCode() override { return 0; }
  CefRefPtr<CefSSLStatus> GetSSLStatus() override { return ssl_status_; }

 private:
  const QUrl url_;
  const QUrl original_url_;
  const QString title_;
  const TransitionType transition_;
  const CefRefPtr<CefSSLStatus> ssl_status_;
  IMPLEMENT_REFCOUNTING(NavigationEntry);
};

cef_ssl_version_t VersionFromProtocol(QSsl::SslProtocol protocol) {
  switch (protocol) {
    case QSsl::TlsV1_3:
      return SSL_CONNECTION_VERSION_TLS1_3;
    case QSsl::TlsV1_2:
      return SSL_CONNECTION_VERSION_TLS1_2;
    // Any other protocol, including one that Qt reports as unknown, ends up as unknown here.
    default:
      return SSL_CONNECTION_VERSION_UNKNOWN;
  }
}

// Three maps keyed by browser id describe the current page: Pages() what loaded, Results() what a
// probe found, Probes() the socket of a probe. A load fills Pages() first and Results() later, and
// ForgetSSLStatus() clears all three together. None is locked, so all access must come from one
// thread. They are allocated once and never destroyed, so they remain usable during shutdown.
std::map<int, PageSecurity>& Pages() {
  static auto* pages = new std::map<int, PageSecurity>();
  return *pages;
}

std::map<int, ProbeResult>& Results() {
  static auto* results = new std::map<int, ProbeResult>();
  return *results;
}

// The sockets delete themselves with deleteLater(), so an entry can outlive its socket; QPointer
// then turns null instead of dangling.
std::map<int, QPointer<QSslSocket>>& Probes() {
  static auto* probes = new std::map<int, QPointer<QSslSocket>>();
  return *probes;
}

// Finished probes by server ("host:port"), so that pages of one site do not
// each cost a TLS handshake of our own. A server's certificate and protocol
// rarely change within minutes.
constexpr qint64 kServerProbeLifetimeSecs = 5 * 60;

// |finished| is in UTC, as is the time it is compared with in RecentServerProbe(), so a change of
// time zone does not distort the age.
struct ServerProbe {
  ProbeResult result;
  QDateTime finished;
};

std::map<QString, ServerProbe>& ServerProbes() {
  static auto* probes = new std::map<QString, ServerProbe>();
  return *probes;
}

QString ServerKey(const QUrl& url) {
  return url.host() + QLatin1Char(':') + QString::number(url.port(443));
}

// The recent probe of |url|'s server, if there is one.
const ProbeResult* RecentServerProbe(const QUrl& url) {
  auto it = ServerProbes().find(ServerKey(url));
  if (it == ServerProbes().end())
    return nullptr;
  // Age is checked only on lookup, with no timer: a result 300 seconds old is still used, one of
  // 301 seconds is erased and the server is probed anew.
  if (it->second.finished.secsTo(QDateTime::currentDateTimeUtc()) >
      kServerProbeLifetimeSecs) {
    ServerProbes().erase(it);
    return nullptr;
  }
  // Points into the map, so it is good only until the entry is erased or replaced; StartProbe()
  // copies it at once.
  return &it->second.result;
}

// Moving between "#a" and "#b" stays in one document, so fragments must not make a recorded status
// look stale.
bool SameDocument(const QUrl& a, const QUrl& b) {
  return a.adjusted(QUrl::RemoveFragment) == b.adjusted(QUrl::RemoveFragment);
}

// Servers whose certificate error a client let a page load past; the web
// engine remembers such a decision for the rest of the session.
std::set<QString>& OverriddenServers() {
  // ForgetSSLStatus() leaves this set alone, since the decision concerns the server and outlasts
  // any one page or browser.
  static auto* servers = new std::set<QString>();
  return *servers;
}

bool IsHttps(const QUrl& url) {
  return url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

int NetErrorOf(const QWebEngineLoadingInfo& info) {
  // CertStatusFromNetError() compares with CEF's negative error constants, so a positive code is
  // negated: 200 becomes -200, and -200 stays as it is.
  const int code = info.errorCode();
  return code > 0 ? -code : code;
}

void StartProbe(int browser_id, const QUrl& url);

void RecordLoadedPage(int browser_id, const QUrl& url) {
  // Other pages get no record, so their navigation entry carries no SSL status at all.
  if (!IsHttps(url))
    return;
  PageSecurity page;
  page.url = url;
  // The page did load, but past a certificate error, so it must not count as secure. Which error
  // it was is not stored, hence the general CERT_STATUS_INVALID.
  if (OverriddenServers().count(ServerKey(url))) {
    page.certificate_error = CERT_STATUS_INVALID;
  } else {
    page.secure = true;
  }
  // The page is recorded before the probe starts, so the client can already see whether it is
  // secure while the version and certificate are pending.
  Pages()[browser_id] = page;
  StartProbe(browser_id, url);
}

// Only the page record is written. With no probe, the version stays unknown and there is no
// certificate.
void RecordCertificateFailure(int browser_id, const QUrl& url, int net_error) {
  PageSecurity page;
  page.url = url;
  page.certificate_error = CertStatusFromNetError(net_error);
  Pages()[browser_id] = page;
}

}  // namespace

CefRefPtr<CefX509Certificate> MakeX509Certificate(
    const QList<QSslCertificate>& chain) {
  // X509Certificate relies on this check for its calls to first(). Callers pass the null on as "no
  // certificate".
  if (chain.isEmpty() || chain.first().isNull())
    return nullptr;
  return new X509Certificate(chain);
}

CefRefPtr<CefSSLInfo> MakeSSLInfo(cef_cert_status_t status,
                                  const QList<QSslCertificate>& chain) {
  return new SSLInfo(status, MakeX509Certificate(chain));
}

// Errors add up as bits: an expired certificate for the wrong host gives CERT_STATUS_DATE_INVALID
// | CERT_STATUS_COMMON_NAME_INVALID. An empty list gives CERT_STATUS_NONE.
cef_cert_status_t CertStatusFromSslErrors(const QList<QSslError>& errors) {
  // An int, because | on the unscoped enum yields an int, which does not convert back without the
  // cast at the end.
  int status = CERT_STATUS_NONE;
  for (const QSslError& error : errors) {
    switch (error.error()) {
      case QSslError::HostNameMismatch:
        status |= CERT_STATUS_COMMON_NAME_INVALID;
        break;
      case QSslError::CertificateNotYetValid:
      case QSslError::CertificateExpired:
        status |= CERT_STATUS_DATE_INVALID;
        break;
      case QSslError::SelfSignedCertificate:
      case QSslError::SelfSignedCertificateInChain:
      case QSslError::UnableToGetLocalIssuerCertificate:
      case QSslError::UnableToGetIssuerCertificate:
      case QSslError::UnableToVerifyFirstCertificate:
      case QSslError::CertificateUntrusted:
        status |= CERT_STATUS_AUTHORITY_INVALID;
        break;
      case QSslError::CertificateRevoked:
        status |= CERT_STATUS_REVOKED;
        break;
      case QSslError::NoError:
        break;
      // An error with no flag of its own still marks the certificate as invalid, so a new kind of
      // error cannot pass for none.
      default:
        status |= CERT_STATUS_INVALID;
        break;
    }
  }
  return static_cast<cef_cert_status_t>(status);
}

// A failed load brings a single code, so the result is one flag here, unlike the sum built from
// Qt's errors. The default means that no input, not even 0, yields CERT_STATUS_NONE.
cef_cert_status_t CertStatusFromNetError(int net_error) {
  switch (net_error) {
    case ERR_CERT_COMMON_NAME_INVALID:
      return CERT_STATUS_COMMON_NAME_INVALID;
    case ERR_CERT_DATE_INVALID:
      return CERT_STATUS_DATE_INVALID;
    case ERR_CERT_AUTHORITY_INVALID:
      return CERT_STATUS_AUTHORITY_INVALID;
    case ERR_CERT_NO_REVOCATION_MECHANISM:
      return CERT_STATUS_NO_REVOCATION_MECHANISM;
    case ERR_CERT_UNABLE_TO_CHECK_REVOCATION:
      return CERT_STATUS_UNABLE_TO_CHECK_REVOCATION;
    case ERR_CERT_REVOKED:
      return CERT_STATUS_REVOKED;
    case ERR_CERT_WEAK_SIGNATURE_ALGORITHM:
      return CERT_STATUS_WEAK_SIGNATURE_ALGORITHM;
    case ERR_CERT_NON_UNIQUE_NAME:
      return CERT_STATUS_NON_UNIQUE_NAME;
    case ERR_CERT_WEAK_KEY:
      return CERT_STATUS_WEAK_KEY;
    case ERR_CERT_NAME_CONSTRAINT_VIOLATION:
      return CERT_STATUS_NAME_CONSTRAINT_VIOLATION;
    case ERR_CERT_VALIDITY_TOO_LONG:
      return CERT_STATUS_VALIDITY_TOO_LONG;
    default:
      return CERT_STATUS_INVALID;
  }
}

namespace {

void StartProbe(int browser_id, const QUrl& url) {
  // A recent result for the same server is used without opening a connection. Its |url| names the
  // page that caused that probe, so the copy gets the address of this one.
  if (const ProbeResult* recent = RecentServerProbe(url)) {
    ProbeResult result = *recent;
    result.url = url;
    Results()[browser_id] = result;
    return;
  }

  // The web engine does not hand out the connection it used, so a second one is made just for its
  // handshake. The socket has no parent; the disconnected and errorOccurred handlers below delete
  // it.
  auto* socket = new QSslSocket();
  Probes()[browser_id] = socket;
  QSslConfiguration config = socket->sslConfiguration();
  // Errors are recorded, not fatal: the page itself already loaded.
  config.setPeerVerifyMode(QSslSocket::QueryPeer);
  // The configuration is a copy, so the changed verify mode takes effect only once it is set back,
  // and that has to happen before connecting.
  socket->setSslConfiguration(config);

  // Shared because the handlers run after this function has returned: one stores the errors, the
  // other reads them.
  auto errors = std::make_shared<QList<QSslError>>();
  QObject::connect(socket, &QSslSocket::sslErrors, socket,
                   [socket, errors](const QList<QSslError>& found) {
                     *errors = found;
                     // This must be called while the signal is being handled; otherwise the
                     // handshake fails, encrypted() never comes and no result is recorded.
                     socket->ignoreSslErrors();
                   });
  // The peer's chain and the negotiated protocol are known only once the handshake is complete, so
  // everything is collected here.
  QObject::connect(socket, &QSslSocket::encrypted, socket,
                   [socket, errors, browser_id, url] {
                     ProbeResult result;
                     result.url = url;
                     result.chain = socket->peerCertificateChain();
                     result.version =
                         VersionFromProtocol(socket->sessionProtocol());
                     // The probe verifies against the system's roots and
                     // the page's host name, as the web engine does.
                     QList<QSslError> all = *errors;
                     // The chain is verified once more for the host name, and errors not reported
                     // during the handshake are added to the list.
                     const QList<QSslError> verified =
                         QSslCertificate::verify(result.chain, url.host());
                     for (const QSslError& error : verified) {
                       if (!all.contains(error))
                         all.append(error);
                     }
                     result.cert_status = CertStatusFromSslErrors(all);
                     // Stored under the browser, not the address. ForgetSSLStatus() aborts a
                     // running probe so that a late handshake does not write the details of a page
                     // that is gone.
                     Results()[browser_id] = result;
                     // Only a completed handshake is cached; after a failed connection the next
                     // page of the server tries again.
                     ServerProbes()[ServerKey(url)] = {
                         result, QDateTime::currentDateTimeUtc()};
                     // Nothing is sent over the connection. Closing it leads to disconnected(),
                     // which deletes the socket.
                     socket->disconnectFromHost();
                   });
  QObject::connect(socket, &QAbstractSocket::disconnected, socket,
                   &QObject::deleteLater);
  // A failed probe leaves no entry in Results(), so the page keeps its own verdict and the
  // defaults for the rest. deleteLater() may be reached from both handlers, which Qt allows.
  QObject::connect(
      socket, &QAbstractSocket::errorOccurred, socket,
      [socket](QAbstractSocket::SocketError) { socket->deleteLater(); });

  // EnsureTestOriginServer() has to come first, since the port is asked from the server below. If
  // it returns false, the address is probed like any other.
  if (IsTestOriginUrl(url) && EnsureTestOriginServer()) {
    // The test host lives on loopback, where the web engine reaches it too.
    socket->setPeerVerifyName(url.host());
    socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"),
                                   TestOriginServer::Get()->port(), url.host());
  } else {
    socket->connectToHostEncrypted(url.host(), url.port(443));
  }
}

}  // namespace

// Drives the records through a load: the start clears the previous page's state, a success or a
// site's own HTTP error page records the page and starts a probe, and a certificate error records
// the failure only.
void OnPageLoadingChanged(int browser_id,
                          const QUrl& page_url,
                          const QWebEngineLoadingInfo& info) {
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
      // Also aborts a probe still running for the previous page.
      ForgetSSLStatus(browser_id);
      return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
      // An error page shown by the engine did not come over the server's connection, so it says
      // nothing about its security.
      if (!info.isErrorPage())
        RecordLoadedPage(browser_id, page_url);
      return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
      // Clearing comes before the branches below, as they may write a new record for this load.
      ForgetSSLStatus(browser_id);
      // A site's own page for an error status (401, 404) came over its
      // connection as any other page.
      if (!info.isErrorPage() &&
          info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
        RecordLoadedPage(browser_id, page_url);
      } else if (info.errorDomain() ==
                 QWebEngineLoadingInfo::CertificateErrorDomain) {
        // The address is taken from the load information, not from |page_url|, so the record names
        // the address that failed.
        RecordCertificateFailure(browser_id, info.url(), NetErrorOf(info));
      }
      return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
      // Whatever is recorded stays; the start of the load has already cleared the state of the
      // page before.
      return;
  }
}

// Keeps the recorded address in step with the page, because GetVisibleNavigationEntry() shows a
// status only while the two match. A browser with nothing recorded is left alone.
void OnPageAddressChanged(int browser_id, const QUrl& url, bool new_document) {
  auto it = Pages().find(browser_id);
  if (it == Pages().end())
    return;
  // The status of a failed load belongs to its error page, whose address
  // is the one that failed.
  if (new_document && !SameDocument(it->second.url, url)) {
    // Another document has replaced the recorded one, and its security is unknown until its own
    // load is reported.
    ForgetSSLStatus(browser_id);
    return;
  }
  // history.pushState keeps the document, and an origin's address only.
  if (!new_document &&
      it->second.url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery |
                              QUrl::RemoveFragment) ==
          url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery |
                       QUrl::RemoveFragment)) {
    it->second.url = url;
  }
}

// Read when a load is recorded, so it must be called before that; a page already recorded as
// secure is not changed.
void NoteCertificateErrorOverridden(const QUrl& url) {
  OverriddenServers().insert(ServerKey(url));
}

// Harmless for an unknown id. The results cached by server and the overridden servers are kept, as
// they do not belong to one browser.
void ForgetSSLStatus(int browser_id) {
  Pages().erase(browser_id);
  Results().erase(browser_id);
  auto it = Probes().find(browser_id);
  // abort() can emit signals at once, but the handlers only schedule the socket's deletion and do
  // not touch Probes(), so |it| is still valid for the erase.
  if (it != Probes().end()) {
    if (it->second)
      it->second->abort();
    Probes().erase(it);
  }
}

void SetSSLStatusForTesting(int browser_id,
                            const QUrl& url,
                            cef_ssl_version_t version,
                            cef_ssl_content_status_t content_status,
                            cef_cert_status_t cert_status,
                            const QList<QSslCertificate>& chain) {
  // Ends a running probe first, as its result would otherwise overwrite the values set here.
  ForgetSSLStatus(browser_id);
  PageSecurity page;
  page.url = url;
  // Needed for |cert_status| to show: GetCertStatus() reads the probe's value only for a secure
  // page.
  page.secure = true;
  Pages()[browser_id] = page;
  ProbeResult result;
  result.url = url;
  result.version = version;
  result.content_status = content_status;
  result.cert_status = cert_status;
  result.chain = chain;
  // Stands in for a finished probe of this browser alone; nothing enters the cache by server, so
  // other browsers are not affected.
  Results()[browser_id] = result;
}

CefRefPtr<CefNavigationEntry> GetVisibleNavigationEntry(
    int browser_id,
    QWebEnginePage* page,
    cef_transition_type_t transition) {
  // A browser without a page has no entry, so callers must expect null.
  if (!page)
    return nullptr;
  const QUrl url = page->url();
  CefRefPtr<CefSSLStatus> ssl_status;
  auto it = Pages().find(browser_id);
  // The status is attached only if it was recorded for the document now shown, fragments aside.
  // During a navigation, or on a plain http page, the entry has a null SSL status.
  if (it != Pages().end() && SameDocument(it->second.url, url)) {
    auto probe = Results().find(browser_id);
    // A missing probe is passed as null and becomes the default ProbeResult, so the entry does not
    // wait for the handshake.
    ssl_status = new SSLStatus(
        it->second, probe != Results().end() ? &probe->second : nullptr);
  }
  return new NavigationEntry(url, page->requestedUrl(), page->title(),
                             transition, ssl_status);
}

}  // namespace cefqt

bool CefIsCertStatusError(cef_cert_status_t status) {
  // Only the low 16 bits count as errors; the bits above are ignored. So 0x10000 gives false and
  // 0x10001 gives true.
  return (status & 0xFFFF) != 0;
}
