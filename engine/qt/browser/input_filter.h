// Keyboard, focus and drag events of a browser's view, reported to the
// client's keyboard, focus and drag handlers before the page sees them.
#ifndef CEFQT_BROWSER_INPUT_FILTER_H_
#define CEFQT_BROWSER_INPUT_FILTER_H_

#include <functional>
#include <string>

#include "include/cef_drag_data.h"

class QMimeData;
class QWebEngineView;

namespace cefqt {

class BrowserImpl;

// UI thread. The filter lives as long as the view.
void InstallInputFilter(BrowserImpl* browser, QWebEngineView* view);

// Keys sent to |view| from now wait, in order, until its page has the focus
// and has run what it was sent before the next turn of the loop (a focus
// request followed at once by typing). UI thread.
void HoldKeysUntilPageFocused(QWebEngineView* view);

// Keys sent anywhere in the application from now wait, in order, until
// |view|'s window is active and its page has loaded, has the focus and has
// run what it was sent before the next turn of the loop; then they go to
// the page. For a view of a window on its way to the front, while keys
// still reach the window that had the focus. A later hold of either kind
// in the same window takes the keys this one holds. Should the user go to
// another window first (a click in it, its activation), the keys typed
// from then on go there, those held so far wait for the user to be in
// |view|'s window, and |user_went_elsewhere| runs. UI thread.
void HoldAllKeysUntilPageFocused(QWebEngineView* view,
                                 std::function<void()> user_went_elsewhere);

// What a drag carries, read from its MIME data.
CefRefPtr<CefDragData> DragDataFromMime(const QMimeData* mime);
// Gives |data| (made by this engine) the contents of a dragged file, as a
// page's drag of an image carries them.
void SetDragFileContents(CefRefPtr<CefDragData> data,
                         const std::string& file_name,
                         std::string contents);

}  // namespace cefqt

#endif  // CEFQT_BROWSER_INPUT_FILTER_H_
