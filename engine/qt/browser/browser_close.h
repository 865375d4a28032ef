// A browser's close sequence and its page's leave-page question: the
// client's or the page's close, asked of the page first (beforeunload),
// the question answered without holding the web engine, and the close
// question CefAskBrowserToClose asks without closing. Once the page lets
// the browser close, the browser's own end (DoClose, its window, the
// browser's life) is its delegate's. UI thread.
#ifndef CEFQT_BROWSER_BROWSER_CLOSE_H_
#define CEFQT_BROWSER_BROWSER_CLOSE_H_

#include <QString>
#include <QUrl>
#include <functional>

#include "browser/leave_page.h"
#include "include/base/cef_callback.h"
#include "include/cef_browser.h"

class QWebEnginePage;

namespace cefqt {

class PageDialogHost;

// Whether a confirm's |text| is the web engine's own leave-page question.
bool IsLeavePageQuestion(const QString& text);

class BrowserClose {
 public:
  // What the close sequence needs of its browser.
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // The browser's page; null once closed.
    virtual QWebEnginePage* ClosingPage() = 0;
    // The browser has ended.
    virtual bool BrowserEnded() = 0;
    // Keeps the browser (and so this sequence) alive while the page or the
    // user answers.
    virtual CefRefPtr<CefBrowser> ClosingBrowser() = 0;
    // The page lets the browser close: the client's DoClose, then its
    // window's close or the browser's end. |closed_by_page| when the page
    // closed itself rather than the client.
    virtual void OnDoClose(bool closed_by_page) = 0;
    // A forced close after DoClose: the browser ends now.
    virtual void EndBrowser() = 0;
  };

  // |dialogs| shows the leave-page question, one dialog of the page's.
  BrowserClose(Delegate* delegate,
               PageDialogHost* dialogs,
               int browser_id,
               bool is_popup);
  BrowserClose(const BrowserClose&) = delete;
  BrowserClose& operator=(const BrowserClose&) = delete;

  // Gives |page| the scripts that mark what brings a leave-page question.
  void InstallScripts(QWebEnginePage* page);

  void CloseBrowser(bool force_close);
  bool TryCloseBrowser();
  // DoClose ran: the browser closes whatever the page says.
  bool do_close_ran() const { return do_close_ran_; }
  // Asks the page whether it may close without closing it (see
  // CefAskBrowserToClose).
  void AskToClose(base::OnceCallback<void(bool)> callback);
  // Hands the answer of an open close question to its asker, later.
  void AnswerCloseQuestion(bool may_close);
  // The page's windowCloseRequested.
  void OnWindowCloseRequested();
  // The page's renderer ended: the page can't be asked any more. Marked
  // first, then answered, so that what comes between knows it.
  void MarkRendererGone() { render_process_gone_ = true; }
  void OnRendererGone();

  // The web engine's leave-page question; returns its answer, "stay" for a
  // question the browser asks without waiting (see leave_page.h).
  bool OnLeavePageQuestion(const QUrl& origin, const QString& text);
  // A prompt() of the page that marks what brings a leave-page question:
  // true when it bears the mark; answered at once with |answer|.
  bool TakeLeavePageMark(const QString& text, QString* answer);
  // Runs a navigation the browser starts (|is_reload| for a reload): again
  // when the user leaves the page after its leave-page question. While the
  // page's question about its own navigation is up, that question is now
  // about this one, which starts only on "leave".
  void StartNavigation(std::function<void(QWebEnginePage*)> navigate,
                       bool is_reload);
  // A load ended, or a new document's load began: what brought a question
  // of the last document no longer applies.
  void OnLoadEnded() { leave_page_.LoadEnded(); }
  void ForgetLeavePage() { leave_page_.Reset(); }

 private:
  // A confirm of the page was answered no, maybe the leave-page question.
  void OnCloseDeclined();
  // The user answered a confirm of the page (|accepted|); returns the answer
  // the web engine gets.
  bool OnConfirmAnswered(const QString& text, bool accepted);
  // The web engine's leave-page question while the page is being closed or
  // asked whether it may close: true when it is asked without blocking (the
  // engine is then answered "stay"; the browser itself goes on with the
  // close on "leave").
  bool AskLeavePageWithoutWaiting(const QUrl& origin, const QString& text);
  void OnLeavePageAnswered(bool leave);
  // The user answered a leave-page question the browser asked for a
  // navigation (or the page's own close).
  void OnNavigationLeaveAnswered(bool leave);
  // A sub-frame's own question, which the web engine waits for: asked
  // while it waits, if the user is in the page; otherwise answered "stay",
  // the console saying why. Returns the web engine's answer.
  bool AskFrameWhileItWaits(const QUrl& origin, const QString& text);
  // The page's window.close(), or its opener's, once the page's leave-page
  // question (if any) let it: heard, as in Chromium, only from a page a
  // script opened or one that has not navigated since it was made.
  void CloseByPage();
  void OnCloseAllowed();
  // The page's renderer ended and no reload has started another since: the
  // page can't be asked before a close.
  bool RendererGone() const;

  Delegate* const delegate_;
  PageDialogHost* const dialogs_;
  const int browser_id_;
  const bool is_popup_;
  bool close_requested_ = false;
  // The page closed itself (window.close()), rather than the client.
  bool closed_by_page_ = false;
  bool do_close_ran_ = false;
  // Set while AskToClose waits for the page's answer.
  base::OnceCallback<void(bool)> close_question_;
  bool render_process_gone_ = false;
  // What brings the page's leave-page question, and the user's "leave".
  LeavePage leave_page_;
};

}  // namespace cefqt

#endif  // CEFQT_BROWSER_BROWSER_CLOSE_H_
