#ifndef PENNYLOOM_BROWSER_CLIENT_MAIN_CONTEXT_H_
#define PENNYLOOM_BROWSER_CLIENT_MAIN_CONTEXT_H_

#include <memory>
#include <string>

#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_command_line.h"
#include "include/cef_response_filter.h"
#include "include/wrapper/cef_resource_manager.h"
#include "pennyloom/browser/client/message_handler_set.h"
#include "pennyloom/browser/client/window_opener.h"

namespace client {

class RootWindow;
class RootWindowManager;
struct OsrRendererSettings;

// The process-wide context: global configuration and the root window
// manager.
class MainContext {
 public:
  // The instance; a fatal check when there is none.
  static MainContext* Get();

  virtual CefRefPtr<CefCommandLine> GetCommandLine() = 0;

  // The file to which the own browsers' console messages are appended.
  virtual std::string GetConsoleLogPath() = 0;

  // Where a download of |file_name| goes; empty lets the engine choose.
  virtual std::string GetDownloadPath(const std::string& file_name) = 0;

  // The working folder followed by "/", or empty when it cannot be had.
  virtual std::string GetAppWorkingDirectory() = 0;

  // The start URL; a null |command_line| means the process's.
  virtual std::string GetMainURL(
      CefRefPtr<CefCommandLine> command_line = nullptr) = 0;

  virtual cef_color_t GetBackgroundColor() = 0;
  virtual bool UseViewsGlobal() = 0;
  virtual bool UseAlloyStyleGlobal() = 0;
  virtual bool TouchEventsEnabled() = 0;
  virtual bool UseDefaultPopup() = 0;

  virtual void PopulateSettings(CefSettings* settings) = 0;
  virtual void PopulateBrowserSettings(CefBrowserSettings* settings) = 0;
  virtual void PopulateOsrSettings(OsrRendererSettings* settings) = 0;

  virtual RootWindowManager* GetRootWindowManager() = 0;
  // What the browsers' clients ask of the windows (the same manager).
  virtual WindowOpener* GetWindowOpener() = 0;

  // What the product's start-up gives every client handler: the handlers of
  // its message router (UI thread), the providers of its resource manager,
  // and a filter of a resource's response (IO thread; null for none).
  virtual void CreateMessageHandlers(MessageHandlerSet& handlers) = 0;
  virtual void SetupResourceManager(
      scoped_refptr<CefResourceManager> resource_manager,
      StringResourceMap* string_resource_map) = 0;
  virtual CefRefPtr<CefResponseFilter> GetResourceResponseFilter(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      CefRefPtr<CefResponse> response) = 0;

  // A new root window of a native ("use-native") window.
  virtual scoped_refptr<RootWindow> CreateNativeRootWindow(
      bool use_alloy_style) = 0;

  // Runs the Tests command |test_id| on |browser| (the Tests menu).
  virtual void RunTest(CefRefPtr<CefBrowser> browser, int test_id) = 0;

 protected:
  MainContext();
  virtual ~MainContext();

 private:
  MainContext(const MainContext&) = delete;
  MainContext& operator=(const MainContext&) = delete;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_MAIN_CONTEXT_H_
