// Crash reporting. There is no crash reporter here: reporting is off and
// crash keys are only logged.

#ifndef CEF_INCLUDE_CEF_CRASH_UTIL_H_
#define CEF_INCLUDE_CEF_CRASH_UTIL_H_

#include "include/cef_base.h"

bool CefCrashReportingEnabled();
void CefSetCrashKeyValue(const CefString& key, const CefString& value);

#endif  // CEF_INCLUDE_CEF_CRASH_UTIL_H_
