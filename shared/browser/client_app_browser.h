#ifndef PENNYLOOM_SHARED_BROWSER_CLIENT_APP_BROWSER_H_
#define PENNYLOOM_SHARED_BROWSER_CLIENT_APP_BROWSER_H_

#include <set>

#include "include/cef_browser_process_handler.h"
#include "include/cef_client.h"
#include "include/cef_preference.h"
#include "shared/common/client_app.h"

namespace client {

// The browser process's application object: fans every browser-process
// callback out to its delegates.
class ClientAppBrowser : public ClientApp, public CefBrowserProcessHandler {
 public:
  // Observes and extends the browser process's callbacks.
  class Delegate : public virtual CefBaseRefCounted {
   public:
    virtual void OnBeforeCommandLineProcessing(
        CefRefPtr<ClientAppBrowser> app,
        CefRefPtr<CefCommandLine> command_line) {}

    virtual void OnRegisterCustomPreferences(
        CefRefPtr<ClientAppBrowser> app,
        cef_preferences_type_t type,
        CefRawPtr<CefPreferenceRegistrar> registrar) {}

    virtual void OnContextInitialized(CefRefPtr<ClientAppBrowser> app) {}

    virtual bool OnAlreadyRunningAppRelaunch(
        CefRefPtr<ClientAppBrowser> app,
        CefRefPtr<CefCommandLine> command_line,
        const CefString& current_directory) {
      return false;
    }

    virtual CefRefPtr<CefClient> GetDefaultClient(
        CefRefPtr<ClientAppBrowser> app) {
      return nullptr;
    }
  };

  using DelegateSet = std::set<CefRefPtr<Delegate>>;

  // The program hands in its delegates (see the product's
  // client_app_delegates_browser), so this layer needs nothing from it.
  explicit ClientAppBrowser(DelegateSet delegates);

  // Sets the external-message-pump flag from the command line unless the
  // engine runs its own message-loop thread.
  static void PopulateSettings(CefRefPtr<CefCommandLine> command_line,
                               CefSettings& settings);

 private:
  // CefApp:
  void OnBeforeCommandLineProcessing(
      const CefString& process_type,
      CefRefPtr<CefCommandLine> command_line) override;
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override {
    return this;
  }

  // CefBrowserProcessHandler:
  void OnRegisterCustomPreferences(
      cef_preferences_type_t type,
      CefRawPtr<CefPreferenceRegistrar> registrar) override;
  void OnContextInitialized() override;
  bool OnAlreadyRunningAppRelaunch(CefRefPtr<CefCommandLine> command_line,
                                   const CefString& current_directory) override;
  void OnScheduleMessagePumpWork(int64_t delay_ms) override;
  CefRefPtr<CefClient> GetDefaultClient() override;

  DelegateSet delegates_;

  IMPLEMENT_REFCOUNTING(ClientAppBrowser);
  DISALLOW_COPY_AND_ASSIGN(ClientAppBrowser);
};

}  // namespace client

#endif  // PENNYLOOM_SHARED_BROWSER_CLIENT_APP_BROWSER_H_
