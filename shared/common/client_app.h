#ifndef PENNYLOOM_SHARED_COMMON_CLIENT_APP_H_
#define PENNYLOOM_SHARED_COMMON_CLIENT_APP_H_

#include "include/cef_app.h"

namespace client {

// The engine's application object of every process type.
class ClientApp : public CefApp {
 public:
  ClientApp();

  enum ProcessType {
    BrowserProcess = 0,
    RendererProcess = 1,
    OtherProcess = 3,
  };

  // The process type named by the "type" switch: none means the browser.
  static ProcessType GetProcessType(CefRefPtr<CefCommandLine> command_line);

 protected:
  // Declares the custom schemes; every process declares the same ones.
  static void RegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar);

 private:
  void OnRegisterCustomSchemes(
      CefRawPtr<CefSchemeRegistrar> registrar) override;

  ClientApp(const ClientApp&) = delete;
  ClientApp& operator=(const ClientApp&) = delete;
};

}  // namespace client

#endif  // PENNYLOOM_SHARED_COMMON_CLIENT_APP_H_
