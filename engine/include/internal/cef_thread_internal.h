// Platform thread identity.

#ifndef CEF_INCLUDE_INTERNAL_CEF_THREAD_INTERNAL_H_
#define CEF_INCLUDE_INTERNAL_CEF_THREAD_INTERNAL_H_

#include <sys/types.h>

typedef pid_t cef_platform_thread_id_t;
#define kInvalidPlatformThreadId 0

typedef unsigned long cef_platform_thread_handle_t;
#define kInvalidPlatformThreadHandle 0

// The OS id of the calling thread.
cef_platform_thread_id_t cef_get_current_platform_thread_id();
cef_platform_thread_handle_t cef_get_current_platform_thread_handle();

#endif  // CEF_INCLUDE_INTERNAL_CEF_THREAD_INTERNAL_H_
