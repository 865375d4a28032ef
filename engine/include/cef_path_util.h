// Well-known paths.

#ifndef CEF_INCLUDE_CEF_PATH_UTIL_H_
#define CEF_INCLUDE_CEF_PATH_UTIL_H_

#include "include/cef_base.h"

// Looks up a location by key and returns it through |path|.
typedef cef_path_key_t PathKey;

bool CefGetPath(PathKey key, CefString& path);

#endif  // CEF_INCLUDE_CEF_PATH_UTIL_H_
