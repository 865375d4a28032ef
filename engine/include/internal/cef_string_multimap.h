/*
 * Names a map, sorted by key bytes, that can repeat a key with several values.
 */
#ifndef CEF_INCLUDE_INTERNAL_CEF_STRING_MULTIMAP_H_
#define CEF_INCLUDE_INTERNAL_CEF_STRING_MULTIMAP_H_

#include <map>

#include "include/internal/cef_string.h"

typedef std::multimap<CefString, CefString> CefStringMultimap;

#endif  // CEF_INCLUDE_INTERNAL_CEF_STRING_MULTIMAP_H_
