// A dump of the running process for a fault it survives. The process goes
// on; the dump is written by the system from a copy of the process.

#ifndef CEF_INCLUDE_BASE_CEF_DUMP_WITHOUT_CRASHING_H_
#define CEF_INCLUDE_BASE_CEF_DUMP_WITHOUT_CRASHING_H_

inline constexpr long long kOneDayInMilliseconds = 86400000;

// Starts a dump unless one was made for the same function, file and line
// less than |mseconds_between_dumps| ago. Returns true when a dump was
// started. Never blocks on the dump being written.
bool CefDumpWithoutCrashing(
    long long mseconds_between_dumps = kOneDayInMilliseconds,
    const char* function_name = __builtin_FUNCTION(),
    const char* file_name = __builtin_FILE(),
    int line_number = __builtin_LINE());

#endif  // CEF_INCLUDE_BASE_CEF_DUMP_WITHOUT_CRASHING_H_
