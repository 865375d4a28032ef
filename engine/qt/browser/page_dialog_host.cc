#include "browser/page_dialog_host.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineView>
#include <memory>

#include "browser/page_dialog_requests.h"
#include "hang_monitor/hang_monitor.h"
#include "include/wrapper/cef_helpers.h"

namespace cefqt {

namespace {
// How often an alert the page did not wait for checks that the documents
// that could have asked it are still there.
constexpr int kUnwaitedAlertCheckMs = 250;
}  // namespace

PageDialogHost::PageDialogHost(Delegate* delegate, int browser_id)
    : delegate_(delegate), browser_id_(browser_id) {}

void PageDialogHost::InstallScript(QWebEnginePage* page) {
  dialog_script_key_ = InstallPageDialogScript(page);
}

void PageDialogHost::OnPageDialogRequested(
    PageDialogType type,
    const QUrl& origin,
    const QString& text,
    const QString& default_value,
    QPointer<QWebEngineUrlRequestJob> job) {
  CEF_REQUIRE_UI_THREAD();
  // One dialog of a page at a time, as in any browser; a closing page asks
  // nothing more.
  if (page_dialog_ || delegate_->DialogsRefused()) {
    AnswerPageDialogRequest(job, false, QString());
    return;
  }
  Open(type, origin, text, default_value,
       [job](bool accepted, const QString& user_input) {
         AnswerPageDialogRequest(job, accepted, user_input);
       });
  // The request goes when the document that asked goes (navigated away,
  // its frame removed): so does its dialog, answering nobody.
  if (job && page_dialog_) {
    QObject::connect(job.data(), &QObject::destroyed, page_dialog_.data(),
                     &QDialog::reject);
  }
}

bool PageDialogHost::OnWaitedPageDialog(const QUrl& origin,
                                        const QString& text,
                                        const QString& default_value,
                                        QString* user_input) {
  PageDialogType type;
  QString message;
  if (ReadWaitedPageDialog(text, dialog_script_key_, &type, &message) !=
      WaitedPageDialog::kAsk) {
    return false;
  }
  return RunWaitedPageDialog(type, origin, message, default_value, user_input);
}

bool PageDialogHost::RunWaitedPageDialog(PageDialogType type,
                                         const QUrl& origin,
                                         const QString& text,
                                         const QString& default_value,
                                         QString* user_input) {
  CEF_REQUIRE_UI_THREAD();
  if (page_dialog_ || delegate_->DialogsRefused())
    return false;
  // The page may close while the dialog is up.
  CefRefPtr<CefBrowser> keep_alive = delegate_->DialogBrowser();
  // Shared with the dialog's answer, which may come after this returns
  // should the loop end first (the application quitting).
  struct Answer {
    bool given = false;
    bool accepted = false;
    QString user_input;
    QEventLoop loop;
  };
  auto answer = std::make_shared<Answer>();
  Open(type, origin, text, default_value,
       [answer](bool accepted, const QString& input) {
         answer->given = true;
         answer->accepted = accepted;
         answer->user_input = input;
         answer->loop.quit();
       });
  if (!answer->given)
    answer->loop.exec(QEventLoop::DialogExec);
  *user_input = answer->user_input;
  return answer->given && answer->accepted;
}

void PageDialogHost::OnUnscriptedAlert(const QUrl& origin,
                                       const QString& text) {
  CEF_REQUIRE_UI_THREAD();
  // The page goes on at once; one such alert at a time, so a loop of them
  // can't pile dialogs up.
  if (page_dialog_ || delegate_->DialogsRefused())
    return;
  Open(PageDialogType::kAlert, origin, text, QString(),
       [](bool, const QString&) {});
  page_dialog_is_unwaited_ = true;
  WatchUnwaitedAlert();
}

void PageDialogHost::WatchUnwaitedAlert() {
  // Nothing tells which frame asked, nor when it goes: the page's top frame
  // notes every frame and document it has now, and the alert goes once one
  // of them went (its frame removed or navigated, the popup it came from
  // moved on). The first check is sent while the asking frame still waits
  // for this call to return, ahead of anything the page does next.
  static int last_alert_id = 0;
  const int alert_id = ++last_alert_id;
  const qint64 asked_at = QDateTime::currentMSecsSinceEpoch();
  QPointer<QDialog> alert = page_dialog_;
  if (!alert || !delegate_->DialogPage())
    return;
  // The browser owns this host: keeping it keeps this.
  CefRefPtr<CefBrowser> keep_alive = delegate_->DialogBrowser();
  Delegate* delegate = delegate_;
  auto check = [keep_alive, delegate, alert, alert_id, asked_at](bool first) {
    QWebEnginePage* page = delegate->DialogPage();
    if (!alert || !page)
      return;
    page->runJavaScript(
        UnwaitedAlertCheck(alert_id, asked_at, first),
        QWebEngineScript::ApplicationWorld, [alert](const QVariant& answer) {
          if (alert && answer.toString() == QLatin1String("gone"))
            alert->reject();
        });
  };
  check(/*first=*/true);
  auto* timer = new QTimer(alert);
  QObject::connect(timer, &QTimer::timeout, alert,
                   [check]() { check(/*first=*/false); });
  timer->start(kUnwaitedAlertCheckMs);
}

void PageDialogHost::Open(PageDialogType type,
                          const QUrl& origin,
                          const QString& text,
                          const QString& default_value,
                          PageDialogDone done) {
  SetPageDialogOpen(browser_id_, true);
  page_dialog_is_leave_page_ = type == PageDialogType::kLeavePage;
  page_dialog_is_unwaited_ = false;
  const int id = browser_id_;
  QWebEnginePage* page = delegate_->DialogPage();
  page_dialog_ = OpenPageDialog(
      page ? QWebEngineView::forPage(page) : nullptr, type, origin, text,
      default_value,
      [id, done = std::move(done)](bool accepted, const QString& user_input) {
        SetPageDialogOpen(id, false);
        done(accepted, user_input);
      });
}

void PageDialogHost::Dismiss() {
  // The page waits for the dialog's answer and could not run its unload
  // handlers: closing a page cancels its alert, confirm or prompt. The
  // leave-page question is the close's own.
  if (page_dialog_ && !page_dialog_is_leave_page_)
    page_dialog_->reject();
}

void PageDialogHost::CloseAll() {
  if (page_dialog_)
    page_dialog_->reject();
}

void PageDialogHost::CloseUnwaitedAlert() {
  // No request ends an alert the page did not wait for: it goes with the
  // document it came from, not to stay over the next one.
  if (page_dialog_ && page_dialog_is_unwaited_)
    page_dialog_->reject();
}

}  // namespace cefqt
