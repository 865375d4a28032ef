/*
 * Names a map, sorted by key bytes, with one CefString per key.
 */
#ifndef CEF_INCLUDE_INTERNAL_CEF_STRING_MAP_H_
#define CEF_INCLUDE_INTERNAL_CEF_STRING_MAP_H_

#include <map>

#include "include/internal/cef_string.h"

typedef std::map<CefString, CefString> CefStringMap;

#endif  // CEF_INCLUDE_INTERNAL_CEF_STRING_MAP_H_
