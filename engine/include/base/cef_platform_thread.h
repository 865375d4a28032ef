// base::PlatformThread: identity of the calling OS thread.

#ifndef CEF_INCLUDE_BASE_CEF_PLATFORM_THREAD_H_
#define CEF_INCLUDE_BASE_CEF_PLATFORM_THREAD_H_

#include "include/internal/cef_thread_internal.h"

namespace base {

using PlatformThreadId = cef_platform_thread_id_t;
inline constexpr PlatformThreadId kInvalidThreadId = kInvalidPlatformThreadId;

class PlatformThread {
 public:
  static PlatformThreadId CurrentId() {
    return cef_get_current_platform_thread_id();
  }
};

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_PLATFORM_THREAD_H_
