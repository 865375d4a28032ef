// Whether a loaded document has the page's scripts.
//
// Qt WebEngine 6.4 now and then hands a new page's scripts (bridge, page
// dialogs, leave-page questions, the title's pace) to a frame other than the
// one its first document commits in: seen under load, after other pages of
// the same site came and went. That document runs without them, its page
// dialogs fall back to the engine's own and cefQuery is missing; a reload,
// which hands the scripts over anew (BrowserImpl::RenewUserScripts), gets
// them. So every page's scripts include a mark, and the end of a load is
// told only once the document is seen to have it.
#ifndef CEFQT_BROWSER_PAGE_SCRIPTS_CHECK_H_
#define CEFQT_BROWSER_PAGE_SCRIPTS_CHECK_H_

#include <functional>

class QWebEnginePage;

namespace cefqt {

// With the page's other scripts; UI thread.
void InstallPageScriptsMark(QWebEnginePage* page);

enum class PageScripts {
  kPresent,
  kMissing,
  // A document the scripts don't go into (about:, data:, an error page), or
  // one whose isolated world could not be asked.
  kNotExpected,
};

// Asks |page|'s current top document; |done| runs on the UI thread, unless
// the page goes first.
void CheckPageScripts(QWebEnginePage* page,
                      std::function<void(PageScripts)> done);

}  // namespace cefqt

#endif  // CEFQT_BROWSER_PAGE_SCRIPTS_CHECK_H_
