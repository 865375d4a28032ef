// Find in page over QWebEnginePage::findText, with CEF's contract: a search
// restarts (and gets a new identifier) when its text or case rule changes or
// when it is not a follow-up; every answer reaches the client's find
// handler on the UI thread; an empty text stops the search.
#ifndef CEFQT_FIND_FIND_IN_PAGE_H_
#define CEFQT_FIND_FIND_IN_PAGE_H_

#include "include/cef_base.h"

namespace cefqt {

class BrowserImpl;

// UI thread.
void FindInPage(BrowserImpl* browser,
                const CefString& text,
                bool forward,
                bool match_case,
                bool find_next);
void StopFindingInPage(BrowserImpl* browser, bool clear_selection);

}  // namespace cefqt

#endif  // CEFQT_FIND_FIND_IN_PAGE_H_
