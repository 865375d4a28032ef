/*
 * Names a vector of CefString as the API's ordered list of strings.
 */
#ifndef CEF_INCLUDE_INTERNAL_CEF_STRING_LIST_H_
#define CEF_INCLUDE_INTERNAL_CEF_STRING_LIST_H_

#include <vector>

#include "include/internal/cef_string.h"

typedef std::vector<CefString> CefStringList;

#endif  // CEF_INCLUDE_INTERNAL_CEF_STRING_LIST_H_
