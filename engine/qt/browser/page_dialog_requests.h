// Alert, confirm and prompt without a nested event loop.
//
// The web engine wants a page's dialog answered before its call returns, and
// a loop run there stops the engine's work for every window. So each page
// gets a script that replaces the three functions: they ask the browser
// with a synchronous request to the engine's dialog scheme, which blocks
// only the page's own renderer, the way the real functions do. The browser
// opens the dialog without blocking and answers the request when it closes.
// Where that request cannot be made, the script falls back to the page's
// original functions.
#ifndef CEFQT_BROWSER_PAGE_DIALOG_REQUESTS_H_
#define CEFQT_BROWSER_PAGE_DIALOG_REQUESTS_H_

#include <QPointer>
#include <QString>
#include <QUrl>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineUrlRequestJob;

namespace cefqt {

// Before the web engine starts.
void RegisterPageDialogScheme();
// Serves the dialog scheme for pages of |profile|; UI thread.
void InstallPageDialogHandler(QWebEngineProfile* profile);
// Gives |page| (of browser |browser_id|) the script; UI thread.
void InstallPageDialogScript(QWebEnginePage* page, int browser_id);
// The browser has gone: its script's requests are refused.
void ForgetPageDialogScript(int browser_id);
bool IsPageDialogRequest(const QUrl& url);

// Answers a page's dialog request once: accepted or not, with the prompt's
// text. Nothing happens when the page has gone meanwhile.
void AnswerPageDialogRequest(QPointer<QWebEngineUrlRequestJob> job,
                             bool accepted,
                             const QString& user_input);

}  // namespace cefqt

#endif  // CEFQT_BROWSER_PAGE_DIALOG_REQUESTS_H_
