/*
 * Passes CEF's browser-process callbacks on to a set of delegates, and adjusts the command line
 * before they see it. Plain notifications reach every delegate, while the relaunch and
 * default-client questions stop at the first one that answers. The set is ordered by pointer
 * value, so no delegate can count on being called before another.
 */
#include "shared/browser/client_app_browser.h"

#include <utility>

#include "include/cef_command_line.h"
#include "shared/browser/main_message_loop_external_pump.h"
#include "shared/common/client_switches.h"

namespace client {

ClientAppBrowser::ClientAppBrowser(DelegateSet delegates)
    : delegates_(std::move(delegates)) {}

// static
void ClientAppBrowser::PopulateSettings(CefRefPtr<CefCommandLine> command_line,
                                        CefSettings& settings) {
  if (!settings.multi_threaded_message_loop) {
    settings.external_message_pump =
        command_line->HasSwitch(switches::kExternalMessagePump);
  }
}

void ClientAppBrowser::OnBeforeCommandLineProcessing(
    const CefString& process_type,
    CefRefPtr<CefCommandLine> command_line) {
  // Only the browser process has an empty process type.
  if (!process_type.empty()) {
    // The delegates aren't told about other process types either.
    return;
  }

  // Windowless rendering without shared textures draws in software unless
  // the GPU was asked for.
  if (command_line->HasSwitch(switches::kOffScreenRenderingEnabled) &&
      !command_line->HasSwitch(switches::kSharedTextureEnabled)) {
    if (!command_line->HasSwitch(switches::kEnableGPU)) {
      command_line->AppendSwitch("disable-gpu");
      command_line->AppendSwitch("disable-gpu-compositing");
    }
  }

  // A value already on the command line is kept.
  if (command_line->HasSwitch(switches::kUseViews) &&
      !command_line->HasSwitch("top-chrome-md")) {
    command_line->AppendSwitchWithValue("top-chrome-md", "non-material");
  }

  // No prompt for the system keychain.
  command_line->AppendSwitch("use-mock-keychain");

  // The delegates come last, so they see the switches added above and can still add their own.
  for (auto& delegate : delegates_) {
    delegate->OnBeforeCommandLineProcessing(this, command_line);
  }
}

void ClientAppBrowser::OnRegisterCustomPreferences(
    cef_preferences_type_t type,
    CefRawPtr<CefPreferenceRegistrar> registrar) {
  for (auto& delegate : delegates_) {
    delegate->OnRegisterCustomPreferences(this, type, registrar);
  }
}

void ClientAppBrowser::OnContextInitialized() {
  for (auto& delegate : delegates_) {
    delegate->OnContextInitialized(this);
  }
}

bool ClientAppBrowser::OnAlreadyRunningAppRelaunch(
    CefRefPtr<CefCommandLine> command_line,
    const CefString& current_directory) {
  // The first delegate to return true claims the relaunch and the rest aren't asked; false means
  // that none of them did.
  for (auto& delegate : delegates_) {
    if (delegate->OnAlreadyRunningAppRelaunch(this, command_line,
                                              current_directory)) {
      return true;
    }
  }
  return false;
}

void ClientAppBrowser::OnScheduleMessagePumpWork(int64_t delay_ms) {
  // Only the external pump needs to be told; any thread.
  if (auto message_pump = MainMessageLoopExternalPump::Get()) {
    message_pump->OnScheduleMessagePumpWork(delay_ms);
  }
}

// The first client offered wins, and null tells CEF that no delegate has one.
CefRefPtr<CefClient> ClientAppBrowser::GetDefaultClient() {
  for (auto& delegate : delegates_) {
    if (auto client = delegate->GetDefaultClient(this)) {
      return client;
    }
  }
  return nullptr;
}

}  // namespace client
