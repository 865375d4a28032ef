#include "browser/browser_close.h"

#include <QVariant>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "browser/page_dialog_host.h"
#include "browser/page_dialogs.h"
#include "browser/thread_util.h"
#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "qt/core/startup_trace.h"

namespace cefqt {

bool IsLeavePageQuestion(const QString& text) {
  return text.startsWith(
      QLatin1String("Are you sure you want to leave this page?"));
}

BrowserClose::BrowserClose(Delegate* delegate,
                           PageDialogHost* dialogs,
                           int browser_id,
                           bool is_popup)
    : delegate_(delegate),
      dialogs_(dialogs),
      browser_id_(browser_id),
      is_popup_(is_popup) {}

void BrowserClose::InstallScripts(QWebEnginePage* page) {
  leave_page_.InstallScripts(page);
}

void BrowserClose::CloseBrowser(bool force_close) {
  CEF_REQUIRE_UI_THREAD();
  if (delegate_->BrowserEnded())
    return;
  if (do_close_ran_) {
    // DoClose already ran; only a forced close ends a pending one.
    if (force_close)
      delegate_->EndBrowser();
    return;
  }
  StartupTrace("browser %d: close asked%s", browser_id_,
               force_close ? " (forced)" : "");
  close_requested_ = true;
  QWebEnginePage* page = delegate_->ClosingPage();
  if (force_close || RendererGone() || !page) {
    OnCloseAllowed();
    return;
  }
  dialogs_->Dismiss();
  // Runs beforeunload; windowCloseRequested follows when the page agrees.
  page->triggerAction(QWebEnginePage::RequestClose);
}

bool BrowserClose::TryCloseBrowser() {
  CEF_REQUIRE_UI_THREAD();
  if (delegate_->BrowserEnded() || do_close_ran_)
    return true;
  if (!close_requested_)
    CloseBrowser(false);
  return false;
}

void BrowserClose::OnCloseDeclined() {
  // The user kept the page: a later close asks it again.
  if (!do_close_ran_)
    close_requested_ = false;
}

void BrowserClose::AskToClose(base::OnceCallback<void(bool)> callback) {
  CEF_REQUIRE_UI_THREAD();
  if (close_question_ || (close_requested_ && !do_close_ran_)) {
    // The page's question is already open; its answer is the user's.
    CefPostTask(TID_UI, base::BindOnce(std::move(callback), false));
    return;
  }
  QWebEnginePage* page = delegate_->ClosingPage();
  if (delegate_->BrowserEnded() || do_close_ran_ || RendererGone() || !page) {
    CefPostTask(TID_UI, base::BindOnce(std::move(callback), true));
    return;
  }
  close_question_ = std::move(callback);
  dialogs_->Dismiss();
  // Runs beforeunload: the leave-page question comes to OnConfirmAnswered,
  // and windowCloseRequested follows when the page agrees by itself.
  page->triggerAction(QWebEnginePage::RequestClose);
}

bool BrowserClose::OnConfirmAnswered(const QString& text, bool accepted) {
  if (!accepted)
    OnCloseDeclined();
  if (!close_question_ || !IsLeavePageQuestion(text))
    return accepted;
  if (close_requested_) {
    AnswerCloseQuestion(accepted);
    return accepted;
  }
  // Only asked: the page stays as it is (no unload) until it is closed, so
  // the web engine hears "stay" whatever the user chose. It takes that
  // answer a little after this returns and drops a question asked before
  // then; a round trip through the page comes back after it. The browser
  // owns this sequence: keeping it keeps this.
  CefRefPtr<CefBrowser> keep_alive = delegate_->ClosingBrowser();
  delegate_->ClosingPage()->runJavaScript(
      QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
      [keep_alive, this, accepted](const QVariant&) {
        AnswerCloseQuestion(accepted);
      });
  return false;
}

bool BrowserClose::OnLeavePageQuestion(const QUrl& origin,
                                       const QString& text) {
  if (delegate_->BrowserEnded() || do_close_ran_)
    return false;
  // Asked once: a question already up keeps the page.
  if (dialogs_->is_leave_page_open())
    return false;
  // The close's own question is asked without blocking; the web engine
  // hears "stay" and the browser closes itself on "leave".
  if (AskLeavePageWithoutWaiting(origin, text))
    return false;
  if (leave_page_.TakeAgreement())
    return true;
  if (leave_page_.cause() != LeavePage::Cause::kUnknown) {
    dialogs_->Dismiss();
    CefRefPtr<CefBrowser> keep_alive = delegate_->ClosingBrowser();
    PageDialogHost::LeavePageQuestion question;
    question.is_reload = leave_page_.is_reload();
    dialogs_->OpenLeavePage(origin, text, question,
                            [keep_alive, this](bool leave, const QString&) {
                              OnNavigationLeaveAnswered(leave);
                            });
    return false;
  }
  return AskFrameWhileItWaits(origin, text);
}

bool BrowserClose::AskFrameWhileItWaits(const QUrl& origin,
                                        const QString& text) {
  // Nothing says what brought it (a sub-frame's own navigation): the web
  // engine can't go on with it later, so it is asked while it waits, and
  // only while the user is in the page.
  const QString frame = leave_page_.TakeAskingFrame();
  // A close the user asks for while it is up is asked of the page anew
  // once it has gone.
  const bool for_close = close_requested_ || close_question_;
  QString unused;
  switch (dialogs_->RunInFront(PageDialogType::kLeavePage, origin, text,
                               QString(), &unused)) {
    case InFrontAnswer::kAccepted:
      return for_close ? OnConfirmAnswered(text, true) : true;
    case InFrontAnswer::kDeclined:
      // Not asked again until the user acts in the frame.
      leave_page_.FrameStayed(frame);
      return for_close && OnConfirmAnswered(text, false);
    case InFrontAnswer::kNotAsked:
    case InFrontAnswer::kLeftFront:
      break;
  }
  dialogs_->TellConsole(
      PageDialogHost::kFrameKept,
      QStringLiteral("A frame of ") + DialogTitleFor(origin) +
          QStringLiteral(
              " was kept (its leave-page question answered \"stay\"): a "
              "frame's question holds the browser, so it is asked only "
              "while its tab is the one the user is in."));
  return for_close && OnConfirmAnswered(text, false);
}

void BrowserClose::OnNavigationLeaveAnswered(bool leave) {
  QWebEnginePage* page = delegate_->ClosingPage();
  if (delegate_->BrowserEnded() || do_close_ran_ || !page)
    return;
  if (!leave) {
    leave_page_.Stay();
    return;
  }
  CefRefPtr<CefBrowser> keep_alive = delegate_->ClosingBrowser();
  switch (leave_page_.Leave()) {
    case LeavePage::Cause::kPageNavigation:
      page->runJavaScript(QStringLiteral("window.__cefqtLeavePageRepeat && "
                                         "window.__cefqtLeavePageRepeat()"),
                          QWebEngineScript::ApplicationWorld,
                          [keep_alive, this](const QVariant& repeated) {
                            if (!repeated.toBool())
                              leave_page_.RepeatFailed();
                          });
      break;
    case LeavePage::Cause::kPageClose:
      // Not inside the dialog's own answer.
      PostTo(TID_UI, [keep_alive, this] { CloseByPage(); });
      break;
    default:
      break;
  }
}

bool BrowserClose::TakeLeavePageMark(const QString& text, QString* answer) {
  const bool user_asked =
      dialogs_->is_leave_page_open() || close_requested_ || close_question_;
  return leave_page_.TakeMark(text, user_asked, answer);
}

void BrowserClose::StartNavigation(
    std::function<void(QWebEnginePage*)> navigate,
    bool is_reload) {
  CEF_REQUIRE_UI_THREAD();
  if (delegate_->BrowserEnded() || !delegate_->ClosingPage())
    return;
  QPointer<QWebEnginePage> page = delegate_->ClosingPage();
  auto start = [page, navigate] {
    if (page)
      navigate(page);
  };
  // The page's question about its own navigation is up: it now asks about
  // the user's, which "leave" starts; the page's handlers don't run again.
  if (dialogs_->is_leave_page_open()) {
    leave_page_.AwaitBrowserNavigation(start, is_reload);
    return;
  }
  leave_page_.StartBrowserNavigation(start, is_reload);
}

bool BrowserClose::AskLeavePageWithoutWaiting(const QUrl& origin,
                                              const QString& text) {
  if (!IsLeavePageQuestion(text) || dialogs_->is_open() ||
      delegate_->BrowserEnded() || do_close_ran_ ||
      (!close_requested_ && !close_question_)) {
    return false;
  }
  CefRefPtr<CefBrowser> keep_alive = delegate_->ClosingBrowser();
  PageDialogHost::LeavePageQuestion question;
  question.for_close = true;
  dialogs_->OpenLeavePage(origin, text, question,
                          [keep_alive, this](bool leave, const QString&) {
                            OnLeavePageAnswered(leave);
                          });
  return true;
}

void BrowserClose::OnLeavePageAnswered(bool leave) {
  if (delegate_->BrowserEnded() || do_close_ran_)
    return;
  if (leave && close_requested_) {
    AnswerCloseQuestion(true);
    OnCloseAllowed();
    return;
  }
  // The page stays: declined, or only asked. The web engine drops a
  // question asked again before it has taken its "stay"; a round trip
  // through the page comes back after that.
  if (!leave) {
    OnCloseDeclined();
    leave_page_.Stay();
  }
  QWebEnginePage* page = delegate_->ClosingPage();
  if (!page) {
    AnswerCloseQuestion(leave);
    return;
  }
  CefRefPtr<CefBrowser> keep_alive = delegate_->ClosingBrowser();
  page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                      [keep_alive, this, leave](const QVariant&) {
                        AnswerCloseQuestion(leave);
                      });
}

void BrowserClose::AnswerCloseQuestion(bool may_close) {
  if (!close_question_)
    return;
  // Posted: the asker may close browsers, which must not happen inside the
  // web engine's dialog or close callback.
  CefPostTask(TID_UI, base::BindOnce(std::move(close_question_), may_close));
}

void BrowserClose::OnWindowCloseRequested() {
  // window.close() from the page or its opener, or the page's agreement to
  // RequestClose.
  if (delegate_->BrowserEnded() || do_close_ran_)
    return;
  if (close_question_) {
    AnswerCloseQuestion(true);
    if (!close_requested_)
      return;  // Asked only.
  }
  if (!close_requested_) {
    // The page closes itself, its leave-page question asked by the web
    // engine before this comes.
    CloseByPage();
    return;
  }
  OnCloseAllowed();
}

void BrowserClose::OnRendererGone() {
  // A page without renderer cannot run beforeunload any more.
  if (close_question_)
    AnswerCloseQuestion(true);
  if (close_requested_ && !do_close_ran_)
    OnCloseAllowed();
}

void BrowserClose::CloseByPage() {
  if (delegate_->BrowserEnded() || do_close_ran_)
    return;
  // As in Chromium, only a page a script opened, or one that has not
  // navigated since it was made, may close itself.
  QWebEnginePage* page = delegate_->ClosingPage();
  if (!is_popup_ && page && page->history()->count() > 1) {
    VLOG(1) << "Scripts may close only the windows that were opened by them";
    return;
  }
  StartupTrace("browser %d: its page closes itself", browser_id_);
  leave_page_.Reset();
  closed_by_page_ = true;
  close_requested_ = true;
  OnCloseAllowed();
}

void BrowserClose::OnCloseAllowed() {
  if (delegate_->BrowserEnded() || do_close_ran_)
    return;
  do_close_ran_ = true;
  StartupTrace("browser %d: may close", browser_id_);
  delegate_->OnDoClose(closed_by_page_);
}

bool BrowserClose::RendererGone() const {
  // A reload after the end runs the page in a new renderer, which can ask
  // before a close again.
  QWebEnginePage* page = delegate_->ClosingPage();
  return render_process_gone_ && (!page || page->renderProcessPid() <= 0);
}

}  // namespace cefqt
