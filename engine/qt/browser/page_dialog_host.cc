#include "browser/page_dialog_host.h"

#include <QDateTime>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineView>
#include <memory>

#include "browser/page_dialog_requests.h"
#include "browser/thread_util.h"
#include "dialogs/window_attention.h"
#include "hang_monitor/hang_monitor.h"
#include "include/wrapper/cef_helpers.h"

namespace cefqt {

namespace {
// How often an alert the page did not wait for checks that the documents
// that could have asked it are still there.
constexpr int kUnwaitedAlertCheckMs = 250;
// The console hears of one kind of dialog answered without asking at most
// this often.
constexpr qint64 kConsoleIntervalMs = 1000;
// How often a loop that waits for the client's own dialog looks whether it
// was answered.
constexpr int kClientAnswerPollMs = 10;

cef_jsdialog_type_t JSDialogTypeOf(PageDialogType type) {
  switch (type) {
    case PageDialogType::kConfirm:
      return JSDIALOGTYPE_CONFIRM;
    case PageDialogType::kPrompt:
      return JSDIALOGTYPE_PROMPT;
    default:
      return JSDIALOGTYPE_ALERT;
  }
}

const char* FunctionNameOf(PageDialogType type) {
  switch (type) {
    case PageDialogType::kConfirm:
      return "confirm()";
    case PageDialogType::kPrompt:
      return "prompt()";
    default:
      return "alert()";
  }
}

}  // namespace

// The client's callback for a dialog it shows itself: answered once, on the
// UI thread, and not at all once the engine has ended the dialog.
class ClientDialogCallback : public CefJSDialogCallback {
 public:
  explicit ClientDialogCallback(PageDialogDone done) : done_(std::move(done)) {}

  void Continue(bool success, const CefString& user_input) override {
    if (!CefCurrentlyOn(TID_UI)) {
      CefRefPtr<ClientDialogCallback> self(this);
      const std::string input = user_input.ToString();
      PostTo(TID_UI, [self, success, input]() {
        self->Continue(success, CefString(input));
      });
      return;
    }
    Answer(success, QString::fromStdString(user_input.ToString()));
  }

  // The engine answers for the client (the page goes, the user went
  // elsewhere): the client's own answer, if it comes, changes nothing.
  void Answer(bool success, const QString& user_input) {
    if (PageDialogDone done = std::exchange(done_, {}))
      done(success, user_input);
  }

  bool answered() const { return !done_; }

 private:
  PageDialogDone done_;
  IMPLEMENT_REFCOUNTING(ClientDialogCallback);
};

PageDialogHost::PageDialogHost(Delegate* delegate, int browser_id)
    : delegate_(delegate), browser_id_(browser_id) {}

PageDialogHost::~PageDialogHost() = default;

void PageDialogHost::InstallScript(QWebEnginePage* page) {
  dialog_script_key_ = InstallPageDialogScript(page);
}

QWidget* PageDialogHost::PageView() {
  QWebEnginePage* page = delegate_->DialogPage();
  return page ? QWebEngineView::forPage(page) : nullptr;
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
  if (open_ || delegate_->DialogsRefused()) {
    AnswerPageDialogRequest(job, false, QString());
    return;
  }
  Open(type, origin, text, default_value,
       [job](bool accepted, const QString& user_input) {
         AnswerPageDialogRequest(job, accepted, user_input);
       });
  // The request goes when the document that asked goes (navigated away,
  // its frame removed): so does its dialog, answering nobody.
  if (job && open_) {
    QPointer<QDialog> dialog = page_dialog_;
    CefRefPtr<ClientDialogCallback> client = client_dialog_;
    QObject::connect(job.data(), &QObject::destroyed, [dialog, client]() {
      if (dialog)
        dialog->reject();
      if (client)
        client->Answer(false, QString());
    });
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
  const QString function = QString::fromLatin1(FunctionNameOf(type));
  const QString answered = type == PageDialogType::kAlert
                               ? QStringLiteral("returned")
                               : QStringLiteral("was answered as cancelled");
  switch (RunInFront(type, origin, message, default_value, user_input)) {
    case InFrontAnswer::kAccepted:
      return true;
    case InFrontAnswer::kDeclined:
      return false;
    case InFrontAnswer::kNotAsked:
      TellConsole(
          kWaitedNotAsked,
          function + QStringLiteral(" ") + answered +
              QStringLiteral(" without a dialog: this page forbids synchronous "
                             "requests, so its dialogs can only hold the "
                             "browser, which they may do only while its tab is "
                             "the one in front."));
      return false;
    case InFrontAnswer::kLeftFront:
      TellConsole(
          kWaitedLeftFront,
          function + QStringLiteral(" ") + answered +
              QStringLiteral(" when the user went elsewhere: this page forbids "
                             "synchronous requests, so its dialog held the "
                             "browser, which it may do only while it is in "
                             "front."));
      return false;
  }
  return false;
}

InFrontAnswer PageDialogHost::RunInFront(PageDialogType type,
                                         const QUrl& origin,
                                         const QString& text,
                                         const QString& default_value,
                                         QString* user_input) {
  CEF_REQUIRE_UI_THREAD();
  QWidget* view = PageView();
  if (open_ || delegate_->DialogsRefused() || !view || !PageIsInFront(view))
    return InFrontAnswer::kNotAsked;
  // The page may close while the dialog is up.
  CefRefPtr<CefBrowser> keep_alive = delegate_->DialogBrowser();
  struct Answer {
    bool given = false;
    bool accepted = false;
    QString user_input;
  };
  auto answer = std::make_shared<Answer>();
  PageDialogDone done =
      Finishing([answer](bool accepted, const QString& input) {
        answer->given = true;
        answer->accepted = accepted;
        answer->user_input = input;
      });
  CefRefPtr<ClientDialogCallback> callback = new ClientDialogCallback(done);
  open_ = true;
  is_leave_page_ = type == PageDialogType::kLeavePage;
  is_for_close_ = false;
  SetPageDialogOpen(browser_id_, true);
  InFrontAnswer ended;
  if (TakenByClient(type, origin, text, default_value, LeavePageQuestion(),
                    callback)) {
    ended = WaitForClientInFront(callback);
  } else {
    ended = RunPageDialogInFront(view, type, origin, text, default_value,
                                 &answer->user_input, &page_dialog_);
    // The engine's dialog has ended; the client hears it once.
    callback->Answer(ended == InFrontAnswer::kAccepted, answer->user_input);
  }
  *user_input = answer->user_input;
  if (ended == InFrontAnswer::kLeftFront)
    return ended;
  return answer->accepted ? InFrontAnswer::kAccepted : InFrontAnswer::kDeclined;
}

InFrontAnswer PageDialogHost::WaitForClientInFront(
    CefRefPtr<ClientDialogCallback> callback) {
  if (callback->answered())
    return InFrontAnswer::kDeclined;
  client_dialog_ = callback;
  QWidget* view = PageView();
  QPointer<QWidget> page(view);
  QPointer<QWidget> window(WindowTheUserSees(view));
  QEventLoop loop;
  // The client answers on its own, through the callback.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [callback, &loop]() {
    if (callback->answered())
      loop.quit();
  });
  poll.start(kClientAnswerPollMs);
  RunWhileInFront(
      &loop, view,
      [page, window]() {
        return page && window && PageShows(page) && UserIsInWindow(window);
      },
      [&loop]() { loop.quit(); });
  if (callback->answered())
    return InFrontAnswer::kDeclined;
  // The user went elsewhere: the page has its answer now, the client's
  // later one changes nothing.
  if (CefRefPtr<CefJSDialogHandler> handler = delegate_->DialogHandler())
    handler->OnResetDialogState(delegate_->DialogBrowser());
  callback->Answer(false, QString());
  return InFrontAnswer::kLeftFront;
}

void PageDialogHost::OnUnscriptedAlert(const QUrl& origin,
                                       const QString& text) {
  CEF_REQUIRE_UI_THREAD();
  // The page goes on at once; one such alert at a time, so a loop of them
  // can't pile dialogs up.
  if (open_ || delegate_->DialogsRefused())
    return;
  Open(PageDialogType::kAlert, origin, text, QString(),
       [](bool, const QString&) {});
  if (!page_dialog_)
    return;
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
  OpenDialog(type, origin, text, default_value, LeavePageQuestion(),
             std::move(done));
}

void PageDialogHost::OpenLeavePage(const QUrl& origin,
                                   const QString& text,
                                   LeavePageQuestion question,
                                   PageDialogDone done) {
  OpenDialog(PageDialogType::kLeavePage, origin, text, QString(), question,
             std::move(done));
}

PageDialogDone PageDialogHost::Finishing(PageDialogDone done) {
  CefRefPtr<CefBrowser> browser = delegate_->DialogBrowser();
  CefRefPtr<CefJSDialogHandler> handler = delegate_->DialogHandler();
  const int id = browser_id_;
  auto* self = this;
  // The browser owns this host and |browser| keeps it while the dialog is
  // up; a dialog ends at the latest with the browser's close.
  return [self, browser, handler, id, done = std::move(done)](
             bool accepted, const QString& user_input) {
    self->open_ = false;
    self->is_leave_page_ = false;
    self->is_for_close_ = false;
    self->page_dialog_is_unwaited_ = false;
    self->client_dialog_ = nullptr;
    SetPageDialogOpen(id, false);
    if (handler)
      handler->OnDialogClosed(browser);
    done(accepted, user_input);
  };
}

bool PageDialogHost::TakenByClient(PageDialogType type,
                                   const QUrl& origin,
                                   const QString& text,
                                   const QString& default_value,
                                   const LeavePageQuestion& question,
                                   CefRefPtr<ClientDialogCallback> callback) {
  CefRefPtr<CefJSDialogHandler> handler = delegate_->DialogHandler();
  if (!handler)
    return false;
  CefRefPtr<CefBrowser> browser = delegate_->DialogBrowser();
  if (type == PageDialogType::kLeavePage) {
    return handler->OnBeforeUnloadDialog(browser, text.toStdString(),
                                         question.is_reload, callback.get());
  }
  bool suppress = false;
  if (handler->OnJSDialog(browser, origin.toString().toStdString(),
                          JSDialogTypeOf(type), text.toStdString(),
                          default_value.toStdString(), callback.get(),
                          suppress)) {
    return true;
  }
  if (!suppress)
    return false;
  // Suppressed: the page has its answer at once, as if cancelled.
  callback->Answer(type == PageDialogType::kAlert, QString());
  return true;
}

void PageDialogHost::OpenDialog(PageDialogType type,
                                const QUrl& origin,
                                const QString& text,
                                const QString& default_value,
                                LeavePageQuestion question,
                                PageDialogDone done) {
  open_ = true;
  is_leave_page_ = type == PageDialogType::kLeavePage;
  is_for_close_ = is_leave_page_ && question.for_close;
  page_dialog_is_unwaited_ = false;
  SetPageDialogOpen(browser_id_, true);
  CefRefPtr<ClientDialogCallback> callback =
      new ClientDialogCallback(Finishing(std::move(done)));
  if (TakenByClient(type, origin, text, default_value, question, callback)) {
    if (!callback->answered())
      client_dialog_ = callback;
    return;
  }
  page_dialog_ = OpenPageDialog(
      PageView(), type, origin, text, default_value, question.for_close,
      [callback](bool accepted, const QString& user_input) {
        callback->Answer(accepted, user_input);
      });
}

void PageDialogHost::Dismiss() {
  // The page waits for the dialog's answer and could not run its unload
  // handlers: closing a page cancels its alert, confirm or prompt, and a
  // navigation's leave-page question. The close's own question stays.
  if (is_for_close_)
    return;
  CloseAll();
}

void PageDialogHost::CloseAll() {
  if (page_dialog_)
    page_dialog_->reject();
  if (CefRefPtr<ClientDialogCallback> client = client_dialog_) {
    if (CefRefPtr<CefJSDialogHandler> handler = delegate_->DialogHandler())
      handler->OnResetDialogState(delegate_->DialogBrowser());
    client->Answer(false, QString());
  }
}

void PageDialogHost::OnNewDocument() {
  if (CefRefPtr<CefJSDialogHandler> handler = delegate_->DialogHandler())
    handler->OnResetDialogState(delegate_->DialogBrowser());
  // The document's dialogs go with it, not to stay over the next one: an
  // alert it did not wait for (no request ends it), a question about
  // leaving it, one the client shows. A closing page's own question stays.
  if (!is_for_close_)
    CloseAll();
}

void PageDialogHost::TellConsole(int kind, const QString& message) {
  QWebEnginePage* page = delegate_->DialogPage();
  if (!page)
    return;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  auto last = last_told_.find(kind);
  if (last != last_told_.end() && now - last->second < kConsoleIntervalMs)
    return;
  last_told_[kind] = now;
  const QString quoted =
      QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{message})
                            .toJson(QJsonDocument::Compact));
  // In the browser's world: the page's own console.warn may be anything.
  page->runJavaScript(QStringLiteral("console.warn(...%1)").arg(quoted),
                      QWebEngineScript::ApplicationWorld);
}

}  // namespace cefqt
