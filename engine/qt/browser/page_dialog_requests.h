// Alert, confirm and prompt without a nested event loop.
//
// The web engine wants a page's dialog answered before its call returns, and
// a loop run there stops the engine's work for every window. So each page
// gets a script that replaces the three functions: they ask the browser
// with a synchronous request to the engine's dialog scheme, which blocks
// only the page's own renderer, the way the real functions do. The browser
// opens the dialog without blocking and answers the request when it closes.
//
// Each request is bound to the frame that asks. Before asking, the script
// calls the frame's own prompt() with a fresh random nonce: the renderer
// refuses that call itself in a frame that may not show dialogs (sandboxed
// without allow-modals, or being unloaded), and otherwise the browser hears
// it from that very page and frame origin and answers at once (see
// IsPageDialogProbe). Only a request whose nonce the same page has vouched
// for that way, sent through that page's own request interceptor (see
// VouchPageDialogRequest), opens a dialog, once. Where a request fails, the
// script answers as the user cancelling; it never falls back to the
// engine's blocking dialogs, except in a page whose permissions policy
// forbids synchronous requests: there the browser's isolated half of the
// script asks with the engine's own prompt (see ReadWaitedPageDialog), the
// one way left for the page to hear the user's answer.
//
// window.open asks the same way before it opens anything: the client's
// OnBeforePopup answers while the call waits, so a popup the client refuses
// answers null, as in CEF, where a dropped window would leave the page a
// window object that never loads. Where the request fails, window.open goes
// on as the web engine's own.
#ifndef CEFQT_BROWSER_PAGE_DIALOG_REQUESTS_H_
#define CEFQT_BROWSER_PAGE_DIALOG_REQUESTS_H_

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include "browser/page_dialogs.h"

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineUrlRequestJob;

namespace cefqt {

// Before the web engine starts.
void RegisterPageDialogScheme();
// Serves the dialog scheme for pages of |profile|; UI thread.
void InstallPageDialogHandler(QWebEngineProfile* profile);
// Gives |page| the script, the watch over the frames of an alert the page
// does not wait for, and the isolated half of the dialogs the page waits
// for in the engine's own way; UI thread. Returns the page's key, which
// that half's prompts bear.
QString InstallPageDialogScript(QWebEnginePage* page);
// The top frame's check, in the browser's isolated world, whether the
// documents that could have asked the unwaited alert |alert_id|, asked at
// |asked_at| (milliseconds since the epoch), are all still there: its
// value is "here" or "gone". The |first| check notes the frames it finds;
// a check in a document that did not take that note answers "gone".
QString UnwaitedAlertCheck(int alert_id, qint64 asked_at, bool first);
// The browser has gone, or its main frame has a new document: the nonces
// its frames took are refused.
void ForgetPageDialogNonces(int browser_id);
bool IsPageDialogRequest(const QUrl& url);

// A frame's prompt() of |text| is the script's check before a dialog
// request: when it is, records its nonce for |browser_id| and the frame's
// |origin|, and returns true; the prompt is then answered at once with
// |answer| and no dialog.
bool IsPageDialogProbe(int browser_id,
                       const QUrl& origin,
                       const QString& text,
                       QString* answer);
// A frame's prompt() of |text| as the isolated script's dialog in a page
// that may not make synchronous requests ("Permissions-Policy:
// sync-xhr=()"), which the browser answers once the user has, holding the
// web engine meanwhile: kAsk, with the dialog's |type| and the page's
// |message|, when it bears the page's |key|; kRefused, answered at once
// with nothing, for the mark without it (a page saying it in a frame of its
// own).
enum class WaitedPageDialog { kNone, kRefused, kAsk };
WaitedPageDialog ReadWaitedPageDialog(const QString& text,
                                      const QString& key,
                                      PageDialogType* type,
                                      QString* message);

// The page of |browser_id|'s interceptor sees a dialog request: true when
// its nonce was recorded for that page (the request may go on).
bool VouchPageDialogRequest(int browser_id, const QUrl& url);

// Answers a page's dialog request once: accepted or not, with the prompt's
// text. Nothing happens when the page has gone meanwhile.
void AnswerPageDialogRequest(QPointer<QWebEngineUrlRequestJob> job,
                             bool accepted,
                             const QString& user_input);

}  // namespace cefqt

#endif  // CEFQT_BROWSER_PAGE_DIALOG_REQUESTS_H_
