#ifndef CEF_INCLUDE_CEF_UNRESPONSIVE_PROCESS_CALLBACK_H_
#define CEF_INCLUDE_CEF_UNRESPONSIVE_PROCESS_CALLBACK_H_

#include "include/cef_base.h"

// Decides what happens to a renderer that stopped responding.
class CefUnresponsiveProcessCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Wait() = 0;
  virtual void Terminate() = 0;
};

#endif  // CEF_INCLUDE_CEF_UNRESPONSIVE_PROCESS_CALLBACK_H_
