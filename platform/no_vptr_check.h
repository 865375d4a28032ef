#ifndef PENNYLOOM_PLATFORM_NO_VPTR_CHECK_H_
#define PENNYLOOM_PLATFORM_NO_VPTR_CHECK_H_

// Qt WebEngine builds its own classes without run-time type information and
// hands them to us as QObject, QWidget or QAccessibleInterface pointers: the
// page's input items, which application-wide event filters see, and its
// accessibility nodes. The undefined-behaviour sanitizer's vptr check finds
// no type behind such an object and reports any member call on it. A
// function that meets those objects opts out of that one check.
#if defined(__GNUC__) || defined(__clang__)
#define PLATFORM_NO_VPTR_CHECK __attribute__((no_sanitize("vptr")))
#else
#define PLATFORM_NO_VPTR_CHECK
#endif

#endif  // PENNYLOOM_PLATFORM_NO_VPTR_CHECK_H_
