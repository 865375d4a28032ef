// OS thread identity.

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "include/internal/cef_thread_internal.h"

cef_platform_thread_id_t cef_get_current_platform_thread_id() {
  // Asked of the kernel once on each thread and then kept, so later calls on the same thread skip
  // the system call.
  thread_local const cef_platform_thread_id_t id =
      static_cast<cef_platform_thread_id_t>(syscall(SYS_gettid));
  return id;
}

cef_platform_thread_handle_t cef_get_current_platform_thread_handle() {
  return static_cast<cef_platform_thread_handle_t>(pthread_self());
}
