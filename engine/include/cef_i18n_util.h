// Internationalisation helpers.

#ifndef CEF_INCLUDE_CEF_I18N_UTIL_H_
#define CEF_INCLUDE_CEF_I18N_UTIL_H_

#include "include/cef_base.h"

// True when the application's locale is written right to left.
bool CefIsRTL();

#endif  // CEF_INCLUDE_CEF_I18N_UTIL_H_
