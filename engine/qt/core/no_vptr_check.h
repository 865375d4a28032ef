#ifndef CEFQT_CORE_NO_VPTR_CHECK_H_
#define CEFQT_CORE_NO_VPTR_CHECK_H_

// Qt WebEngine builds its own classes without run-time type information and
// hands them to us as QObject, QWidget or QAccessibleInterface pointers: the
// page's input items, which application-wide event filters see, and its
// accessibility nodes. The undefined-behaviour sanitizer's vptr check finds
// no type behind such an object and reports any member call on it. A
// function that meets those objects opts out of that one check.
#if defined(__GNUC__) || defined(__clang__)
#define CEFQT_NO_VPTR_CHECK __attribute__((no_sanitize("vptr")))
#else
#define CEFQT_NO_VPTR_CHECK
#endif

#endif  // CEFQT_CORE_NO_VPTR_CHECK_H_
