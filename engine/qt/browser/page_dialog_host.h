// The dialogs of a browser's page: its alert, confirm, prompt and
// leave-page question, one at a time, however the page asked (its dialog
// script's request, a waited prompt, an unscripted frame's alert, the web
// engine's own leave-page question), each ended with the document that
// asked.
//
// Each is the client's first, as in CEF: its CefJSDialogHandler hears of it
// (OnJSDialog, or OnBeforeUnloadDialog for the leave-page question) and may
// show its own, answering through the callback, once; otherwise the engine
// shows its own dialog, modal to the page only, and only while the page
// shows in the window the user is in. OnDialogClosed follows whichever
// closes, before the page has its answer; OnResetDialogState comes when the
// page's document goes or the browser closes.
//
// A dialog the web engine must have answered before it goes on holds the
// engine of every window while it is up: it is asked only while its page is
// the one the user is in, and ends, cancelled, once the user goes
// elsewhere. Anywhere else it is answered at once, and the page's console
// says why. UI thread.
#ifndef CEFQT_BROWSER_PAGE_DIALOG_HOST_H_
#define CEFQT_BROWSER_PAGE_DIALOG_HOST_H_

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <map>

#include "browser/page_dialogs.h"
#include "include/cef_browser.h"
#include "include/cef_jsdialog_handler.h"

class QWebEnginePage;
class QWebEngineUrlRequestJob;

namespace cefqt {

class ClientDialogCallback;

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
    // The client's dialog handler, if it has one.
    virtual CefRefPtr<CefJSDialogHandler> DialogHandler() = 0;
  };

  // What the page's console is told of, each at most once a second.
  enum ConsoleKind {
    kWaitedNotAsked,
    kWaitedLeftFront,
    kFrameKept,
    kChooserNotInFront,
    kChooserLeftFront
  };

  // What a leave-page question answers.
  struct LeavePageQuestion {
    // The user's own close or quit: the question brings its window
    // forward, and a close doesn't dismiss it.
    bool for_close = false;
    bool is_reload = false;
  };

  PageDialogHost(Delegate* delegate, int browser_id);
  ~PageDialogHost();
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
  // asked as RunInFront does; false (answered at once, with nothing)
  // otherwise.
  bool OnWaitedPageDialog(const QUrl& origin,
                          const QString& text,
                          const QString& default_value,
                          QString* user_input);
  // A dialog the web engine must have answered before it goes on: asked,
  // holding the engine, only while the page is the one the user is in
  // (see RunPageDialogInFront); kNotAsked, at once, otherwise.
  InFrontAnswer RunInFront(PageDialogType type,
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
  // Opens the page's leave-page question; |done| runs once it was answered.
  void OpenLeavePage(const QUrl& origin,
                     const QString& text,
                     LeavePageQuestion question,
                     PageDialogDone done);
  // Answers the page's open dialog, if any, as cancelled: the user closes
  // the page. The close's own leave-page question stays.
  void Dismiss();
  // Answers any open dialog as cancelled: the page goes.
  void CloseAll();
  // A new document's load: the client resets its dialog state, and an
  // alert the page did not wait for goes with the document it came from.
  void OnNewDocument();
  // Writes |message| into the page's console, at most once a second for
  // each |kind|: pages can ask as often as they like.
  void TellConsole(int kind, const QString& message);

  bool is_open() const { return open_; }
  bool is_leave_page_open() const { return open_ && is_leave_page_; }

 private:
  // Opens the page's one dialog, the client's or the engine's.
  void OpenDialog(PageDialogType type,
                  const QUrl& origin,
                  const QString& text,
                  const QString& default_value,
                  LeavePageQuestion question,
                  PageDialogDone done);
  // Asks the client's handler whether it shows the dialog itself: true when
  // it does (|callback| answers it) or has it suppressed (answered now).
  bool TakenByClient(PageDialogType type,
                     const QUrl& origin,
                     const QString& text,
                     const QString& default_value,
                     const LeavePageQuestion& question,
                     CefRefPtr<ClientDialogCallback> callback);
  // The answer to every dialog, once: the client hears the dialog closed,
  // then |done| hands the page its answer.
  PageDialogDone Finishing(PageDialogDone done);
  // Waits, holding the web engine, for the client's answer to a dialog it
  // shows itself, while the user stays in the page; kLeftFront, answered
  // as cancelled, once the user goes elsewhere.
  InFrontAnswer WaitForClientInFront(CefRefPtr<ClientDialogCallback> callback);
  // Closes the unwaited alert just opened once a document that could have
  // asked it goes.
  void WatchUnwaitedAlert();
  // The view the page shows in (for a page drawn without a window, the
  // widget it renders in).
  QWidget* PageView();

  Delegate* const delegate_;
  const int browser_id_;
  // A dialog of the page is open, the engine's or the client's.
  bool open_ = false;
  bool is_leave_page_ = false;
  bool is_for_close_ = false;
  // The engine's open dialog, if it shows its own.
  QPointer<QDialog> page_dialog_;
  // The client's callback while the client shows the dialog.
  CefRefPtr<ClientDialogCallback> client_dialog_;
  // What the isolated half of the page's waited dialogs says them with.
  QString dialog_script_key_;
  // An alert the page did not wait for: nothing ends it with its document.
  bool page_dialog_is_unwaited_ = false;
  // When the console was last told of each kind, in milliseconds.
  std::map<int, qint64> last_told_;
};

}  // namespace cefqt

#endif  // CEFQT_BROWSER_PAGE_DIALOG_HOST_H_
