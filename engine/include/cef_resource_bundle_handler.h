// CefResourceBundleHandler: localized strings and data resources supplied by
// the application.

#ifndef CEF_INCLUDE_CEF_RESOURCE_BUNDLE_HANDLER_H_
#define CEF_INCLUDE_CEF_RESOURCE_BUNDLE_HANDLER_H_

#include <cstddef>

#include "include/cef_base.h"

class CefResourceBundleHandler : public virtual CefBaseRefCounted {
 public:
  // Return true after filling string; false means the application has no replacement for this id.
  virtual bool GetLocalizedString(int string_id, CefString& string) = 0;
  // On true, data holds a bare pointer with no release function beside it, so the memory must stay
  // valid after the call returns.
  virtual bool GetDataResource(int resource_id,
                               void*& data,
                               size_t& data_size) = 0;
  virtual bool GetDataResourceForScale(int resource_id,
                                       int scale_factor,
                                       void*& data,
                                       size_t& data_size) = 0;
};

#endif  // CEF_INCLUDE_CEF_RESOURCE_BUNDLE_HANDLER_H_
