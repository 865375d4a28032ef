// CefRefPtr, CefOwnPtr and CefRawPtr.

#ifndef CEF_INCLUDE_INTERNAL_CEF_PTR_H_
#define CEF_INCLUDE_INTERNAL_CEF_PTR_H_

#include <memory>

#include "include/base/cef_scoped_refptr.h"

// Smart pointer for reference-counted engine objects (CefBaseRefCounted and
// base::RefCountedThreadSafe types alike).
template <class T>
using CefRefPtr = scoped_refptr<T>;

// Single ownership of a CefBaseScoped object.
template <class T, class D = std::default_delete<T>>
using CefOwnPtr = std::unique_ptr<T, D>;

// A pointer valid only for the duration of a call.
template <class T>
using CefRawPtr = T*;

#endif  // CEF_INCLUDE_INTERNAL_CEF_PTR_H_
