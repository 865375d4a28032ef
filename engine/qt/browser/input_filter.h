// Keyboard, focus and drag events of a browser's view, reported to the
// client's keyboard, focus and drag handlers before the page sees them.
#ifndef CEFQT_BROWSER_INPUT_FILTER_H_
#define CEFQT_BROWSER_INPUT_FILTER_H_

class QWebEngineView;

namespace cefqt {

class BrowserImpl;

// UI thread. The filter lives as long as the view.
void InstallInputFilter(BrowserImpl* browser, QWebEngineView* view);

}  // namespace cefqt

#endif  // CEFQT_BROWSER_INPUT_FILTER_H_
