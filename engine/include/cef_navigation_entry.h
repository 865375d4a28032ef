// One entry of a browser's navigation history.

#ifndef CEF_INCLUDE_CEF_NAVIGATION_ENTRY_H_
#define CEF_INCLUDE_CEF_NAVIGATION_ENTRY_H_

#include "include/cef_base.h"
#include "include/cef_ssl_status.h"
#include "include/internal/cef_types_browser.h"

class CefNavigationEntry : public virtual CefBaseRefCounted {
 public:
  typedef cef_transition_type_t TransitionType;

  virtual bool IsValid() = 0;
  virtual CefString GetURL() = 0;
  virtual CefString GetDisplayURL() = 0;
  virtual CefString GetOriginalURL() = 0;
  virtual CefString GetTitle() = 0;
  virtual TransitionType GetTransitionType() = 0;
  virtual bool HasPostData() = 0;
  virtual CefBaseTime GetCompletionTime() = 0;
  // 0 when not known.
  virtual int GetHttpStatusCode() = 0;
  // The secure connection of the entry; none for an insecure one.
  virtual CefRefPtr<CefSSLStatus> GetSSLStatus() = 0;
};

#endif  // CEF_INCLUDE_CEF_NAVIGATION_ENTRY_H_
