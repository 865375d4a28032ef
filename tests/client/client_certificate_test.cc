// Client certificates against a real TLS server on loopback that asks every
// client for one: the request handler hears the server's host and port with
// the certificates on offer, and what it answers (a certificate, none, later
// from another thread, never, or the user's choice in the engine's dialog)
// is what the server sees.

#include <QApplication>
#include <QDialog>
#include <QHostAddress>
#include <QListWidget>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QWebEngineClientCertificateStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client_test_util.h"
#include "include/cef_client.h"
#include "include/cef_request_handler.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "page_hooks/periphery_registry.h"
#include "ssl/ssl_status.h"
#include "test_origin/test_origin_certificate.h"

namespace {

using client_test::LoadAndWait;
using client_test::OpenBrowser;
using client_test::PageText;
using client_test::RunLoopUntil;

constexpr char kClientName[] = "pennyloom-test-client";

// Answers every request with the common name of the certificate the client
// showed, or "none".
class CertificateAskingServer {
 public:
  explicit CertificateAskingServer(const cefqt::SelfSignedIdentity& identity) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(identity.certificate);
    config.setPrivateKey(identity.private_key);
    // Asked for, not required: a client without one is served too.
    config.setPeerVerifyMode(QSslSocket::QueryPeer);
    server_.setSslConfiguration(config);
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, [this] {
      while (server_.hasPendingConnections())
        Serve(static_cast<QSslSocket*>(server_.nextPendingConnection()));
    });
    server_.listen(QHostAddress::LocalHost);
  }
  std::string url() const {
    return "https://localhost:" + std::to_string(server_.serverPort()) + "/";
  }
  int port() const { return server_.serverPort(); }

 private:
  static void Serve(QSslSocket* socket) {
    auto request = std::make_shared<QByteArray>();
    QObject::connect(socket, &QSslSocket::disconnected, socket,
                     &QObject::deleteLater);
    QObject::connect(socket, &QSslSocket::readyRead, socket, [socket, request] {
      request->append(socket->readAll());
      if (!request->contains("\r\n\r\n"))
        return;
      const QSslCertificate peer = socket->peerCertificate();
      const QByteArray body =
          "<html><body>client: " +
          (peer.isNull() ? QByteArray("none")
                         : peer.subjectInfo(QSslCertificate::CommonName)
                               .value(0)
                               .toUtf8()) +
          "</body></html>";
      socket->write(
          "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
          "Content-Length: " +
          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
          body);
      socket->disconnectFromHost();
    });
  }

  QSslServer server_;
};

// Answers the engine's certificate dialog as the user would, keeping what
// it offered.
class UserAtTheDialog {
 public:
  UserAtTheDialog() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (!dialog || !dialog->isVisible() ||
            dialog->objectName() != "cefqt-client-certificate-dialog") {
          continue;
        }
        auto* list = dialog->findChild<QListWidget*>();
        offers.push_back(list && list->currentItem()
                             ? list->currentItem()->text().toStdString()
                             : "(nothing)");
        modal_to_the_page = dialog->windowModality() == Qt::WindowModal;
        if (accept)
          dialog->accept();
        else
          dialog->reject();
      }
    });
    timer_.start(20);
  }
  bool accept = false;
  bool modal_to_the_page = false;
  std::vector<std::string> offers;

 private:
  QTimer timer_;
};

enum class Answer {
  kDefault,     // false: the engine's default
  kFirst,       // the first certificate offered, at once
  kNoneLater,   // none, later, from another thread
  kDropped,     // true, and the callback is let go unused
  kTwice,       // the first certificate, then none: the first counts
  kNotOffered,  // a certificate that was not offered
};

class Client : public CefClient, public CefRequestHandler {
 public:
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }

  bool OnCertificateError(CefRefPtr<CefBrowser> browser,
                          cef_errorcode_t cert_error,
                          const CefString& request_url,
                          CefRefPtr<CefSSLInfo> ssl_info,
                          CefRefPtr<CefCallback> callback) override {
    // The loopback server's certificate is made by the test.
    if (request_url.ToString().rfind("https://localhost:", 0) != 0)
      return false;
    callback->Continue();
    return true;
  }

  bool OnSelectClientCertificate(
      CefRefPtr<CefBrowser> browser,
      bool isProxy,
      const CefString& host,
      int port,
      const X509CertificateList& certificates,
      CefRefPtr<CefSelectClientCertificateCallback> callback) override {
    CEF_REQUIRE_UI_THREAD();
    std::string ask = host.ToString() + ":" + std::to_string(port) +
                      (isProxy ? " proxy" : "");
    for (const CefRefPtr<CefX509Certificate>& certificate : certificates)
      ask += " " + certificate->GetSubject()->GetDisplayName().ToString();
    asks.push_back(ask);
    switch (answer) {
      case Answer::kDefault:
        return false;
      case Answer::kFirst:
        callback->Select(certificates.front());
        return true;
      case Answer::kNoneLater:
        CefPostTask(TID_FILE_USER_BLOCKING,
                    base::BindOnce(
                        [](CefRefPtr<CefSelectClientCertificateCallback> c) {
                          c->Select(nullptr);
                        },
                        callback));
        return true;
      case Answer::kDropped:
        return true;
      case Answer::kTwice:
        callback->Select(certificates.front());
        callback->Select(nullptr);
        return true;
      case Answer::kNotOffered:
        callback->Select(not_offered);
        return true;
    }
    return false;
  }

  Answer answer = Answer::kDefault;
  CefRefPtr<CefX509Certificate> not_offered;
  std::vector<std::string> asks;

 private:
  IMPLEMENT_REFCOUNTING(Client);
};

enum class User { kNotAsked, kPicks, kCancels };

struct AnswerCase {
  const char* name;
  Answer answer;
  User user;
  const char* server_sees;
};

const AnswerCase kAnswerCases[] = {
    {"default, the user picks", Answer::kDefault, User::kPicks, kClientName},
    {"default, the user cancels", Answer::kDefault, User::kCancels, "none"},
    {"first", Answer::kFirst, User::kNotAsked, kClientName},
    {"none later", Answer::kNoneLater, User::kNotAsked, "none"},
    {"dropped", Answer::kDropped, User::kNotAsked, "none"},
    {"twice", Answer::kTwice, User::kNotAsked, kClientName},
    {"not offered", Answer::kNotOffered, User::kNotAsked, "none"},
};

TEST(ClientCertificateTest, TheHandlersAnswerIsWhatTheServerSees) {
  const cefqt::SelfSignedIdentity server_identity =
      cefqt::GenerateSelfSignedIdentity("localhost");
  const cefqt::SelfSignedIdentity client_identity =
      cefqt::GenerateSelfSignedIdentity(kClientName);
  ASSERT_TRUE(server_identity.IsValid() && client_identity.IsValid());

  CefRefPtr<Client> client = new Client();
  client->not_offered = cefqt::MakeX509Certificate(
      {cefqt::GenerateSelfSignedIdentity("not-offered").certificate});
  CefRefPtr<CefBrowser> browser = OpenBrowser(client, "about:blank");
  ASSERT_TRUE(browser);
  QWebEngineClientCertificateStore* store =
      cefqt::PeripheryPageForBrowser(browser->GetIdentifier())
          ->profile()
          ->clientCertificateStore();
  store->add(client_identity.certificate, client_identity.private_key);

  for (const AnswerCase& c : kAnswerCases) {
    SCOPED_TRACE(c.name);
    // A server of its own per case: the web engine remembers the choice
    // made for a host and port.
    CertificateAskingServer server(server_identity);
    client->asks.clear();
    client->answer = c.answer;
    UserAtTheDialog user;
    user.accept = c.user == User::kPicks;
    ASSERT_TRUE(LoadAndWait(browser, server.url()));
    EXPECT_EQ(std::string("client: ") + c.server_sees, PageText(browser));
    if (c.user == User::kNotAsked) {
      EXPECT_TRUE(user.offers.empty());
    } else {
      ASSERT_EQ(1u, user.offers.size());
      EXPECT_EQ(0u, user.offers.front().rfind(kClientName, 0))
          << user.offers.front();
      EXPECT_TRUE(user.modal_to_the_page);
    }
    // Asked once, for this server, with the certificate on offer.
    const std::vector<std::string> expected_asks = {
        "localhost:" + std::to_string(server.port()) + " " + kClientName};
    EXPECT_EQ(expected_asks, client->asks);
  }

  store->remove(client_identity.certificate);
  client_test::CloseBrowser(browser);
}

}  // namespace
