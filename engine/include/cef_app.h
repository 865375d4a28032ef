// The application object and the engine's global start, loop and shutdown.

#ifndef CEF_INCLUDE_CEF_APP_H_
#define CEF_INCLUDE_CEF_APP_H_

#include "include/cef_base.h"
#include "include/cef_browser_process_handler.h"
#include "include/cef_command_line.h"
#include "include/cef_render_process_handler.h"
#include "include/cef_resource_bundle_handler.h"

class CefSchemeRegistrar;

class CefApp : public virtual CefBaseRefCounted {
 public:
  // Called before the engine reads the process command line; switches added
  // here reach Chromium where they mean something. |process_type| is empty
  // for the browser process.
  virtual void OnBeforeCommandLineProcessing(
      const CefString& process_type,
      CefRefPtr<CefCommandLine> command_line) {}

  // Called during CefInitialize, before any web content exists.
  virtual void OnRegisterCustomSchemes(
      CefRawPtr<CefSchemeRegistrar> registrar) {}

  virtual CefRefPtr<CefResourceBundleHandler> GetResourceBundleHandler() {
    return nullptr;
  }
  virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() {
    return nullptr;
  }
  virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() {
    return nullptr;
  }
};

// This process is always the browser process: returns -1.
int CefExecuteProcess(const CefMainArgs& args,
                      CefRefPtr<CefApp> application,
                      void* windows_sandbox_info);

// Starts the engine on the calling (main) thread. Returns false on failure,
// and when another instance with the same cache folder already runs: that
// instance is handed this launch's command line, and CefGetExitCode() gives
// CEF_RESULT_CODE_NORMAL_EXIT_PROCESS_NOTIFIED.
bool CefInitialize(const CefMainArgs& args,
                   const CefSettings& settings,
                   CefRefPtr<CefApp> application,
                   void* windows_sandbox_info);

int CefGetExitCode();

// Stops the engine; call on the main thread after the loop has returned.
void CefShutdown();

// Runs pending engine work once without blocking (external message pump).
void CefDoMessageLoopWork();

// Runs the main loop until CefQuitMessageLoop().
void CefRunMessageLoop();
void CefQuitMessageLoop();

void CefSetOSModalLoop(bool osModalLoop);
void CefEnableHighDPISupport();

#endif  // CEF_INCLUDE_CEF_APP_H_
