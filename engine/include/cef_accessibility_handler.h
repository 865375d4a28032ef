#ifndef CEF_INCLUDE_CEF_ACCESSIBILITY_HANDLER_H_
#define CEF_INCLUDE_CEF_ACCESSIBILITY_HANDLER_H_

#include "include/cef_base.h"
#include "include/cef_values.h"

// The accessibility trees of a windowless browser, once its host turned
// accessibility on. UI thread.
class CefAccessibilityHandler : public virtual CefBaseRefCounted {
 public:
  // Tree changes: a dictionary with "ax_tree_id" and a list of "updates".
  virtual void OnAccessibilityTreeChange(CefRefPtr<CefValue> value) = 0;
  // Location changes: a list of {"ax_tree_id", "id", "new_location"}.
  virtual void OnAccessibilityLocationChange(CefRefPtr<CefValue> value) = 0;
};

#endif  // CEF_INCLUDE_CEF_ACCESSIBILITY_HANDLER_H_
