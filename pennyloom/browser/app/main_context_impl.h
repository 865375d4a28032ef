#ifndef PENNYLOOM_BROWSER_APP_MAIN_CONTEXT_IMPL_H_
#define PENNYLOOM_BROWSER_APP_MAIN_CONTEXT_IMPL_H_

#include <memory>

#include "include/base/cef_thread_checker.h"
#include "include/cef_app.h"
#include "include/cef_command_line.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/osr/osr_renderer_settings.h"
#include "pennyloom/browser/window/root_window_manager.h"

namespace client {

// The one implementation of MainContext. Its constructor settles the global
// choices (Views windows, Alloy or Chrome style, windowless rendering) from
// the command line once and for all.
class MainContextImpl : public MainContext {
 public:
  MainContextImpl(CefRefPtr<CefCommandLine> command_line,
                  bool terminate_when_all_windows_closed);
  ~MainContextImpl() override;

  // MainContext:
  CefRefPtr<CefCommandLine> GetCommandLine() override;
  std::string GetConsoleLogPath() override;
  std::string GetDownloadPath(const std::string& file_name) override;
  std::string GetAppWorkingDirectory() override;
  std::string GetMainURL(CefRefPtr<CefCommandLine> command_line) override;
  cef_color_t GetBackgroundColor() override;
  bool UseViewsGlobal() override;
  bool UseAlloyStyleGlobal() override;
  bool TouchEventsEnabled() override;
  bool UseDefaultPopup() override;
  void PopulateSettings(CefSettings* settings) override;
  void PopulateBrowserSettings(CefBrowserSettings* settings) override;
  void PopulateOsrSettings(OsrRendererSettings* settings) override;
  RootWindowManager* GetRootWindowManager() override;
  WindowOpener* GetWindowOpener() override;
  void CreateMessageHandlers(MessageHandlerSet& handlers) override;
  void SetupResourceManager(scoped_refptr<CefResourceManager> resource_manager,
                            StringResourceMap* string_resource_map) override;
  CefRefPtr<CefResponseFilter> GetResourceResponseFilter(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      CefRefPtr<CefResponse> response) override;
  scoped_refptr<RootWindow> CreateNativeRootWindow(
      bool use_alloy_style) override;
  void RunTest(CefRefPtr<CefBrowser> browser, int test_id) override;

  // Initialises the engine and creates the root window manager. Returns
  // false when the engine does not start.
  bool Initialize(const CefMainArgs& args,
                  const CefSettings& settings,
                  CefRefPtr<CefApp> application,
                  void* windows_sandbox_info);

  // Destroys the root window manager and shuts the engine down.
  void Shutdown();

 private:
  // Initialised and not shut down.
  bool InValidState() const { return initialized_ && !shutdown_; }

  CefRefPtr<CefCommandLine> command_line_;
  const bool terminate_when_all_windows_closed_;

  bool initialized_ = false;
  bool shutdown_ = false;

  cef_color_t background_color_ = 0;
  cef_color_t browser_background_color_ = 0;
  bool use_windowless_rendering_;
  int windowless_frame_rate_ = 0;
  bool use_views_;
  bool use_alloy_style_;

  std::unique_ptr<RootWindowManager> root_window_manager_;

  bool shared_texture_enabled_;
  bool external_begin_frame_enabled_;

  // Initialize() and Shutdown() run on the constructing thread.
  base::ThreadChecker thread_checker_;

  MainContextImpl(const MainContextImpl&) = delete;
  MainContextImpl& operator=(const MainContextImpl&) = delete;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_APP_MAIN_CONTEXT_IMPL_H_
