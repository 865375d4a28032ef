// The dialogs of a browser's page: its alert, confirm, prompt and
// leave-page question, one at a time, however the page asked (its dialog
// script's request, a waited prompt, an unscripted frame's alert), each
// ended with the document that asked. UI thread.
#ifndef CEFQT_BROWSER_PAGE_DIALOG_HOST_H_
#define CEFQT_BROWSER_PAGE_DIALOG_HOST_H_

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "browser/page_dialogs.h"
#include "include/cef_browser.h"

class QWebEnginePage;
class QWebEngineUrlRequestJob;

namespace cefqt {

class PageDialogHost {
 public:
  // What the dialogs need of their browser.
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // The browser's page; null once closed.
    virtual QWebEnginePage* DialogPage() = 0;
    // The browser is closing or closed: its page asks nothing more.
    virtual bool DialogsRefused() = 0;
    // Keeps the browser (and so this host) alive while a dialog waits.
    virtual CefRefPtr<CefBrowser> DialogBrowser() = 0;
  };

  PageDialogHost(Delegate* delegate, int browser_id);
  PageDialogHost(const PageDialogHost&) = delete;
  PageDialogHost& operator=(const PageDialogHost&) = delete;

  // Gives |page| the script its frames ask for dialogs through.
  void InstallScript(QWebEnginePage* page);
  // The page's script asks for an alert, confirm or prompt (see
  // page_dialog_requests.h); |job| is answered when the dialog closes.
  void OnPageDialogRequested(PageDialogType type,
                             const QUrl& origin,
                             const QString& text,
                             const QString& default_value,
                             QPointer<QWebEngineUrlRequestJob> job);
  // A frame's prompt() that may be the isolated script's dialog of a page
  // that may not make synchronous requests: when it bears the page's key,
  // asked as RunWaitedPageDialog does; false (answered at once, with
  // nothing) otherwise.
  bool OnWaitedPageDialog(const QUrl& origin,
                          const QString& text,
                          const QString& default_value,
                          QString* user_input);
  // A dialog of a page that may not make synchronous requests, asked
  // through the engine's own prompt: answered, holding the web engine, once
  // the user has answered it (or it went with its page). Whether the user
  // accepted it, with the prompt's text in |user_input|.
  bool RunWaitedPageDialog(PageDialogType type,
                           const QUrl& origin,
                           const QString& text,
                           const QString& default_value,
                           QString* user_input);
  // An alert from a frame the page's dialog script does not reach: shown
  // without waiting for it to close.
  void OnUnscriptedAlert(const QUrl& origin, const QString& text);
  // Opens the page's one dialog; |done| runs once it has closed.
  void Open(PageDialogType type,
            const QUrl& origin,
            const QString& text,
            const QString& default_value,
            PageDialogDone done);
  // Answers the page's open dialog, if any, as cancelled; the leave-page
  // question is the close's own and stays.
  void Dismiss();
  // Answers any open dialog as cancelled: the page goes.
  void CloseAll();
  // A new document's load: an alert the page did not wait for goes with
  // the document it came from.
  void CloseUnwaitedAlert();

  bool is_open() const { return !page_dialog_.isNull(); }
  bool is_leave_page_open() const {
    return page_dialog_ && page_dialog_is_leave_page_;
  }
  // The leave-page question was answered: the dialog, deleted a little
  // later, asks nothing more.
  void OnLeavePageAnswered() { page_dialog_is_leave_page_ = false; }

 private:
  // Closes the unwaited alert just opened once a document that could have
  // asked it goes.
  void WatchUnwaitedAlert();

  Delegate* const delegate_;
  const int browser_id_;
  // The page's open dialog (alert, confirm, prompt or leave-page), if any.
  QPointer<QDialog> page_dialog_;
  bool page_dialog_is_leave_page_ = false;
  // What the isolated half of the page's waited dialogs says them with.
  QString dialog_script_key_;
  // An alert the page did not wait for: nothing ends it with its document.
  bool page_dialog_is_unwaited_ = false;
};

}  // namespace cefqt

#endif  // CEFQT_BROWSER_PAGE_DIALOG_HOST_H_
