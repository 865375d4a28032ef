// CefWaitableEvent: a thread synchronisation event.

#ifndef CEF_INCLUDE_CEF_WAITABLE_EVENT_H_
#define CEF_INCLUDE_CEF_WAITABLE_EVENT_H_

#include <cstdint>

#include "include/cef_base.h"

class CefWaitableEvent : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefWaitableEvent> CreateWaitableEvent(
      bool automatic_reset,
      bool initially_signaled);

  virtual void Reset() = 0;
  virtual void Signal() = 0;
  virtual bool IsSignaled() = 0;
  virtual void Wait() = 0;
  // False when |max_ms| passed without a signal.
  virtual bool TimedWait(int64_t max_ms) = 0;
};

#endif  // CEF_INCLUDE_CEF_WAITABLE_EVENT_H_
