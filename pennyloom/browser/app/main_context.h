#ifndef PENNYLOOM_BROWSER_APP_MAIN_CONTEXT_H_
#define PENNYLOOM_BROWSER_APP_MAIN_CONTEXT_H_

#include <memory>
#include <string>

#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_command_line.h"
#include "pennyloom/browser/osr/osr_renderer_settings.h"

namespace client {

class RootWindowManager;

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

 protected:
  MainContext();
  virtual ~MainContext();

 private:
  MainContext(const MainContext&) = delete;
  MainContext& operator=(const MainContext&) = delete;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_APP_MAIN_CONTEXT_H_
