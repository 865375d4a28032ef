// CefThread: a thread of the application's own with a task runner.

#ifndef CEF_INCLUDE_CEF_THREAD_H_
#define CEF_INCLUDE_CEF_THREAD_H_

#include "include/cef_base.h"
#include "include/cef_task.h"
#include "include/internal/cef_thread_internal.h"

class CefThread : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefThread> CreateThread(
      const CefString& display_name,
      cef_thread_priority_t priority,
      cef_message_loop_type_t message_loop_type,
      bool stoppable,
      cef_com_init_mode_t com_init_mode);
  static CefRefPtr<CefThread> CreateThread(const CefString& display_name) {
    return CreateThread(display_name, TP_NORMAL, ML_TYPE_DEFAULT, true,
                        COM_INIT_MODE_NONE);
  }

  virtual CefRefPtr<CefTaskRunner> GetTaskRunner() = 0;
  virtual cef_platform_thread_id_t GetPlatformThreadId() = 0;
  // Stops the thread after its pending tasks; call from another thread.
  virtual void Stop() = 0;
  virtual bool IsRunning() = 0;
};

#endif  // CEF_INCLUDE_CEF_THREAD_H_
