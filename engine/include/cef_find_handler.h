#ifndef CEF_INCLUDE_CEF_FIND_HANDLER_H_
#define CEF_INCLUDE_CEF_FIND_HANDLER_H_

#include "include/cef_base.h"
#include "include/cef_browser.h"

// Results of CefBrowserHost::Find; UI thread.
class CefFindHandler : public virtual CefBaseRefCounted {
 public:
  // |identifier| grows with each new search (new text or case rule);
  // |count| is the number of matches, |activeMatchOrdinal| the 1-based
  // position of the selected one (0 when none), |selectionRect| where it is
  // in the view (empty when the engine can't tell) and |finalUpdate| true on
  // the last report of a request.
  virtual void OnFindResult(CefRefPtr<CefBrowser> browser,
                            int identifier,
                            int count,
                            const CefRect& selectionRect,
                            int activeMatchOrdinal,
                            bool finalUpdate) {}
};

#endif  // CEF_INCLUDE_CEF_FIND_HANDLER_H_
