// Base of the layouts that arrange a panel's children.

#ifndef CEF_INCLUDE_VIEWS_CEF_LAYOUT_H_
#define CEF_INCLUDE_VIEWS_CEF_LAYOUT_H_

#include "include/cef_base.h"

class CefBoxLayout;
class CefFillLayout;

// A layout belongs to one panel. It stops being valid when the panel gets
// another layout or is destroyed.
class CefLayout : public CefBaseRefCounted {
 public:
  virtual CefRefPtr<CefBoxLayout> AsBoxLayout() = 0;
  virtual CefRefPtr<CefFillLayout> AsFillLayout() = 0;
  virtual bool IsValid() = 0;
};

#endif  // CEF_INCLUDE_VIEWS_CEF_LAYOUT_H_
