// CefRenderProcessHandler. Renderer processes are the engine's own here, so
// the application's handler receives no calls.

#ifndef CEF_INCLUDE_CEF_RENDER_PROCESS_HANDLER_H_
#define CEF_INCLUDE_CEF_RENDER_PROCESS_HANDLER_H_

#include "include/cef_base.h"

class CefRenderProcessHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnWebKitInitialized() {}
};

#endif  // CEF_INCLUDE_CEF_RENDER_PROCESS_HANDLER_H_
