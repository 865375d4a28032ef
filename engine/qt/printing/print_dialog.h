// CefBrowserHost::Print: the system print dialog over a page's view.
#ifndef CEFQT_PRINTING_PRINT_DIALOG_H_
#define CEFQT_PRINTING_PRINT_DIALOG_H_

class QWebEngineView;

namespace cefqt {

// Opens a print dialog, modal to the view's window only, and prints the page
// to the chosen printer once it is accepted. One dialog per window at a time:
// a second call while one is open brings that one forward. UI thread.
void RunPrintDialog(QWebEngineView* view);

}  // namespace cefqt

#endif  // CEFQT_PRINTING_PRINT_DIALOG_H_
