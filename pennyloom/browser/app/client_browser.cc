#include "pennyloom/browser/app/client_browser.h"

#include "include/base/cef_logging.h"
#include "include/cef_command_line.h"
#include "include/cef_crash_util.h"
#include "include/cef_file_util.h"
#include "pennyloom/browser/client/default_client_handler.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/data/address_rules.h"
#include "pennyloom/browser/window/client_prefs.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "shared/common/client_switches.h"
#include "shared/common/string_util.h"

namespace client::browser {

namespace {

// Switches that only the first launch decides.
const char* const kIgnoredSwitches[] = {
    switches::kMultiThreadedMessageLoop,
    switches::kOffScreenRenderingEnabled,
    switches::kUseViews,
};

// Adds |item| to the comma-separated list of switch |name|.
void AppendToList(CefRefPtr<CefCommandLine> command_line,
                  const char* name,
                  const std::string& item) {
  const std::string list =
      command_line->HasSwitch(name)
          ? command_line->GetSwitchValue(name).ToString() + "," + item
          : item;
  command_line->AppendSwitchWithValue(name, list);
}

class ClientBrowserDelegate : public ClientAppBrowser::Delegate {
 public:
  ClientBrowserDelegate() = default;

  void OnBeforeCommandLineProcessing(
      CefRefPtr<ClientAppBrowser> app,
      CefRefPtr<CefCommandLine> command_line) override {
    // Overlay scroll bars, keeping any features already asked for (the
    // later value replaces the earlier one).
    AppendToList(command_line, "enable-features", "OverlayScrollbar");
  }

  void OnRegisterCustomPreferences(
      CefRefPtr<ClientAppBrowser> app,
      cef_preferences_type_t type,
      CefRawPtr<CefPreferenceRegistrar> registrar) override {
    if (type == CEF_PREFERENCES_TYPE_GLOBAL) {
      prefs::RegisterGlobalPreferences(registrar);
    }
  }

  void OnContextInitialized(CefRefPtr<ClientAppBrowser> app) override {
    if (CefCrashReportingEnabled()) {
      CefSetCrashKeyValue("testkey_small1", "value1_small_browser");
      CefSetCrashKeyValue("testkey_small2", "value2_small_browser");
      CefSetCrashKeyValue("testkey_medium1", "value1_medium_browser");
      CefSetCrashKeyValue("testkey_medium2", "value2_medium_browser");
      CefSetCrashKeyValue("testkey_large1", "value1_large_browser");
      CefSetCrashKeyValue("testkey_large2", "value2_large_browser");
    }

    const std::string crl_sets_path =
        CefCommandLine::GetGlobalCommandLine()
            ->GetSwitchValue(switches::kCRLSetsPath)
            .ToString();
    if (!crl_sets_path.empty()) {
      CefLoadCRLSetsFile(crl_sets_path);
    }
  }

  bool OnAlreadyRunningAppRelaunch(
      CefRefPtr<ClientAppBrowser> app,
      CefRefPtr<CefCommandLine> command_line,
      const CefString& current_directory) override {
    for (const char* name : kIgnoredSwitches) {
      if (command_line->HasSwitch(name)) {
        LOG(WARNING) << "The --" << name
                     << " command-line switch is ignored on app relaunch.";
      }
    }

    // The new command line decides the window's controls and URL; the
    // global choices stay those of the running process.
    CefRefPtr<CefCommandLine> window_command_line = command_line->Copy();
    RemoveRefusedURL(window_command_line);
    auto config = std::make_unique<RootWindowConfig>(window_command_line);
    MainContext::Get()->GetRootWindowManager()->CreateRootWindow(
        std::move(config));
    return true;
  }

  // Any program of the user's may hand the running browser an address: it
  // follows the rule of one typed into the omnibar, so script and data
  // addresses never load. Without it the window shows the start page.
  static void RemoveRefusedURL(CefRefPtr<CefCommandLine> command_line) {
    if (!command_line->HasSwitch(switches::kUrl)) {
      return;
    }
    const std::string url =
        command_line->GetSwitchValue(switches::kUrl).ToString();
    if (IsAllowedTypedURL(url)) {
      return;
    }
    LOG(WARNING) << "A second launch's address is not allowed";
    command_line->RemoveSwitch(switches::kUrl);
  }

  CefRefPtr<CefClient> GetDefaultClient(
      CefRefPtr<ClientAppBrowser> app) override {
    LOG(INFO) << "Creating a chrome browser with the default client";
    return new DefaultClientHandler();
  }

 private:
  IMPLEMENT_REFCOUNTING(ClientBrowserDelegate);
  DISALLOW_COPY_AND_ASSIGN(ClientBrowserDelegate);
};

}  // namespace

void CreateDelegates(ClientAppBrowser::DelegateSet& delegates) {
  delegates.insert(new ClientBrowserDelegate);
}

}  // namespace client::browser
