// Copyright (c) The Pennyloom authors. All rights reserved.

#include "ssl/client_certificate.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <memory>
#include <mutex>
#include <utility>

#include "browser/browser_host_view.h"
#include "core/host_display.h"
#include "dialogs/window_attention.h"
#include "include/base/cef_logging.h"
#include "include/cef_client.h"
#include "include/cef_request_handler.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "ssl/ssl_status.h"

namespace cefqt {

namespace {

using Selection = std::shared_ptr<QWebEngineClientCertificateSelection>;

const char kSelectionDialogName[] = "cefqt-client-certificate-dialog";

// Runs on the UI thread, where the web engine's selection lives and dies.
void AnswerOnUIThread(Selection selection, QByteArray der) {
  // The selection is touched only here and in the dialog, both on the UI thread; the callback
  // merely carries it between threads.
  CEF_REQUIRE_UI_THREAD();
  // An empty array stands for "no certificate". It comes from a null certificate, from one without
  // contents, and from the callback's destructor.
  if (der.isEmpty()) {
    selection->selectNone();
    return;
  }
  // The client hands back bytes rather than the engine's own object, so the choice is matched by
  // its DER encoding and the offered certificate itself is selected.
  for (const QSslCertificate& offered : selection->certificates()) {
    if (offered.toDer() == der) {
      selection->select(offered);
      return;
    }
  }
  LOG(ERROR) << "The selected client certificate is not one of those offered; "
                "continuing without a certificate";
  selection->selectNone();
}

// Answers once, from any thread. Dropped without an answer, it goes on
// without a certificate.
class SelectCallback : public CefSelectClientCertificateCallback {
 public:
  // The selection is held through a shared pointer so that a posted task or the dialog's handler
  // can keep it alive. A non-null |selection_| means that nobody has answered yet.
  explicit SelectCallback(QWebEngineClientCertificateSelection selection)
      : selection_(std::make_shared<QWebEngineClientCertificateSelection>(
            std::move(selection))) {}
  // The last reference may go away on any thread, so this takes the same path as a real answer.
  // After Select() or Take() it finds |selection_| null and does nothing.
  ~SelectCallback() override { Answer(QByteArray()); }

  // The unanswered selection, for the engine's own choice; null once
  // answered.
  Selection Take() {
    // Take() and Answer() both empty |selection_| under the lock, so exactly one of them gets it,
    // even when the client answers on another thread.
    std::lock_guard<std::mutex> guard(lock_);
    return std::move(selection_);
  }

  void Select(CefRefPtr<CefX509Certificate> cert) override {
    QByteArray der;
    // A null |cert| leaves |der| empty, which is the client's way to go on without a certificate.
    if (cert) {
      CefRefPtr<CefBinaryValue> encoded = cert->GetDEREncoded();
      if (encoded && encoded->GetSize() > 0) {
        // GetData() writes into the caller's buffer, so the array must have its full size before
        // the call.
        der.resize(static_cast<qsizetype>(encoded->GetSize()));
        encoded->GetData(der.data(), encoded->GetSize(), 0);
      } else {
        LOG(ERROR) << "A client certificate without contents was selected; "
                      "continuing without a certificate";
      }
    }
    Answer(std::move(der));
  }

 private:
  void Answer(QByteArray der) {
    Selection selection;
    {
      // The lock covers the move alone; the engine is called after it is released.
      std::lock_guard<std::mutex> guard(lock_);
      selection = std::move(selection_);
    }
    if (!selection)
      return;  // Answered before: only the first answer counts.
    // On the UI thread the answer takes effect before Select() returns. From another thread the
    // task owns the selection until it runs.
    if (CefCurrentlyOn(TID_UI)) {
      AnswerOnUIThread(std::move(selection), std::move(der));
      return;
    }
    CefPostTask(TID_UI, base::BindOnce(&AnswerOnUIThread, std::move(selection),
                                       std::move(der)));
  }

  std::mutex lock_;
  Selection selection_;
  IMPLEMENT_REFCOUNTING(SelectCallback);
};

// The three-argument arg() replaces all markers in one pass, so a certificate whose name contains
// "%2" is shown as it is instead of having the issuer put into it.
QString Describe(const QSslCertificate& certificate) {
  const QString subject =
      certificate.subjectDisplayName().isEmpty()
          ? certificate.subjectInfo(QSslCertificate::CommonName).value(0)
          : certificate.subjectDisplayName();
  return QStringLiteral("%1 (issued by %2, valid until %3)")
      .arg(subject, certificate.issuerDisplayName(),
           QLocale().toString(certificate.expiryDate().date(),
                              QLocale::ShortFormat));
}

// The engine's own choice when the client leaves it: the user picks one of
// the certificates on offer, or none, in a dialog modal to the page's window
// only. A dialog that goes without an answer goes on without a certificate.
void RunSelectionDialog(CefRefPtr<CefBrowser> browser, Selection selection) {
  QWebEngineView* view = GetBrowserWidget(browser);
  QWidget* parent = WindowTheUserSees(view);
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(kSelectionDialogName);
  // Closing destroys the dialog with its children and the handler below, which also releases the
  // handler's reference to the selection.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Without a parent there is no window to be modal to, so the dialog blocks the whole application
  // instead.
  dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  dialog->setWindowTitle(QStringLiteral("Select a certificate"));
  const QUrl host_and_port = selection->host();
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(new QLabel(
      QStringLiteral("Select a certificate to identify yourself to %1:%2")
          .arg(HostForDisplay(host_and_port))
          .arg(host_and_port.port(443))));
  auto* list = new QListWidget(dialog);
  // Row n of the list stands for |offered[n]|, so the list must not be sorted or filtered on its
  // own.
  const QList<QSslCertificate> offered = selection->certificates();
  for (const QSslCertificate& certificate : offered)
    list->addItem(Describe(certificate));
  // The first certificate is preselected, so pressing OK at once picks it. With an empty list the
  // current row stays -1 and OK ends in selectNone().
  list->setCurrentRow(0);
  layout->addWidget(list);
  auto* buttons =
      new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog,
                   &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog,
                   &QDialog::reject);
  // Accepting and rejecting both arrive here, so one handler answers for each outcome. The
  // captured shared pointer keeps the selection alive after RunSelectionDialog() has returned.
  QObject::connect(
      dialog, &QDialog::finished, dialog,
      [selection, offered, list](int result) {
        const int row = list->currentRow();
        if (result == QDialog::Accepted && row >= 0 && row < offered.size()) {
          selection->select(offered[row]);
        } else {
          selection->selectNone();
        }
      });
  // open() does not wait for the user; the answer comes later through the handler above.
  dialog->open();
}

}  // namespace

void SelectClientCertificate(CefRefPtr<CefBrowser> browser,
                             QWebEngineClientCertificateSelection selection) {
  CEF_REQUIRE_UI_THREAD();
  // The host and the certificates are read first because |selection| is moved into the callback
  // below and must not be used after that.
  const QUrl host_and_port = selection.host();
  CefRequestHandler::X509CertificateList certificates;
  for (const QSslCertificate& certificate : selection.certificates())
    certificates.push_back(MakeX509Certificate({certificate}));
  // If the handler returns true but keeps no reference, the callback dies when this function
  // returns, and its destructor answers with no certificate.
  CefRefPtr<SelectCallback> callback = new SelectCallback(std::move(selection));

  CefRefPtr<CefClient> client = browser->GetHost()->GetClient();
  CefRefPtr<CefRequestHandler> handler =
      client ? client->GetRequestHandler() : nullptr;
  // The web engine does not say whether a proxy asks.
  if (handler && handler->OnSelectClientCertificate(
                     browser, /*isProxy=*/false,
                     host_and_port.host(QUrl::EncodeUnicode).toStdString(),
                     host_and_port.port(443), certificates, callback)) {
    return;  // The handler answers now or later.
  }
  // Take() returns null if the handler already answered and still returned false, and then no
  // dialog appears. Once it has been taken, a late Select() by the client has no effect.
  if (Selection unanswered = callback->Take())
    RunSelectionDialog(browser, std::move(unanswered));
}

}  // namespace cefqt
