#include "pennyloom/browser/sidebar/pennyloom_sidebar_client_handler.h"

#include "include/wrapper/cef_helpers.h"

namespace client {

SidebarClientHandler::SidebarClientHandler() = default;

void SidebarClientHandler::OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                                                bool isLoading,
                                                bool canGoBack,
                                                bool canGoForward) {
  OwnPageClientHandler::OnLoadingStateChange(browser, isLoading, canGoBack,
                                             canGoForward);
  if (on_loaded_ && PageLoaded(browser, isLoading)) {
    on_loaded_(browser);
  }
}

bool SidebarClientHandler::OnConsoleMessage(CefRefPtr<CefBrowser> browser,
                                            cef_log_severity_t level,
                                            const CefString& message,
                                            const CefString& source,
                                            int line) {
  CEF_REQUIRE_UI_THREAD();
  // The web application's messages are its developers' business: they go
  // neither to the log (the engine's own line would name the page's
  // address) nor to the window's console file.
  return true;
}

bool SidebarClientHandler::OnPreKeyEvent(CefRefPtr<CefBrowser> browser,
                                         const CefKeyEvent& event,
                                         CefEventHandle os_event,
                                         bool* is_keyboard_shortcut) {
  CEF_REQUIRE_UI_THREAD();
  if (!on_pre_key_ || !on_pre_key_(event)) {
    return false;
  }
  if (is_keyboard_shortcut) {
    *is_keyboard_shortcut = true;
  }
  return true;
}

}  // namespace client
