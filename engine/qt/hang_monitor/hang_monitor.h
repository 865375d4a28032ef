// Hang detection: Qt WebEngine reports no unresponsive renderer, so each
// page given work (input, a script from the browser, a navigation) is pinged
// with a tiny script, and an idle page not at all; an answer missing past the
// deadline makes the renderer unresponsive (CefRequestHandler::
// OnRenderProcessUnresponsive with a wait/terminate callback), a late answer
// responsive again. A client that leaves the report to the engine gets its
// default: the user is asked whether to wait or to end the page
// (hang_dialog.h).
#ifndef CEFQT_HANG_MONITOR_HANG_MONITOR_H_
#define CEFQT_HANG_MONITOR_HANG_MONITOR_H_

#include "include/cef_browser.h"

class QWebEnginePage;

namespace cefqt {

// UI thread; once per browser, while its page lives.
void StartHangMonitor(CefRefPtr<CefBrowser> browser, QWebEnginePage* page);
void StopHangMonitor(int browser_id);
bool IsRenderProcessUnresponsive(int browser_id);
// While a page's dialog is open its renderer waits for the answer: that
// wait is no hang.
void SetPageDialogOpen(int browser_id, bool open);
// The page of |browser_id| was given work: a key, button, wheel or touch, or
// a script the browser runs in it.
void NoteWorkForPage(int browser_id);

// How long a ping may go unanswered (default 15 s); tests shorten it.
void SetHangDeadlineForTesting(int milliseconds);
// The pings sent to the page of |browser_id| so far.
int HangPingsSentForTesting(int browser_id);

}  // namespace cefqt

#endif  // CEFQT_HANG_MONITOR_HANG_MONITOR_H_
