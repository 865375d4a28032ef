// CefBrowserProcessHandler: the browser process's callbacks.

#ifndef CEF_INCLUDE_CEF_BROWSER_PROCESS_HANDLER_H_
#define CEF_INCLUDE_CEF_BROWSER_PROCESS_HANDLER_H_

#include <cstdint>

#include "include/cef_base.h"
#include "include/cef_command_line.h"

class CefClient;
class CefPreferenceRegistrar;

class CefBrowserProcessHandler : public virtual CefBaseRefCounted {
 public:
  // Register preferences: once for the global type at start-up, and for each
  // new request context.
  virtual void OnRegisterCustomPreferences(
      cef_preferences_type_t type,
      CefRawPtr<CefPreferenceRegistrar> registrar) {}

  // On the UI thread, once the engine's context exists.
  virtual void OnContextInitialized() {}

  virtual void OnBeforeChildProcessLaunch(
      CefRefPtr<CefCommandLine> command_line) {}

  // In the running instance, on the UI thread, when the application is
  // launched again with the same cache folder: |command_line| and
  // |current_directory| are the new launch's. Return true when handled.
  virtual bool OnAlreadyRunningAppRelaunch(
      CefRefPtr<CefCommandLine> command_line,
      const CefString& current_directory) {
    return false;
  }

  // With CefSettings.external_message_pump: CefDoMessageLoopWork() should be
  // called on the UI thread after |delay_ms| (at once when 0 or less). May be
  // called on any thread.
  virtual void OnScheduleMessagePumpWork(int64_t delay_ms) {}

  // The client of browsers created without one.
  virtual CefRefPtr<CefClient> GetDefaultClient() { return nullptr; }
};

#endif  // CEF_INCLUDE_CEF_BROWSER_PROCESS_HANDLER_H_
