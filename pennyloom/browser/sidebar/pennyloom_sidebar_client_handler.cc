#include "pennyloom/browser/sidebar/pennyloom_sidebar_client_handler.h"
#include "shared/common/string_util.h"

#include <cstdio>

#include "include/wrapper/cef_helpers.h"

namespace client {

namespace {

const char* LevelName(cef_log_severity_t level) {
  switch (level) {
    case LOGSEVERITY_VERBOSE:
      return "DEBUG";
    case LOGSEVERITY_INFO:
      return "INFO";
    case LOGSEVERITY_WARNING:
      return "WARN";
    case LOGSEVERITY_ERROR:
      return "ERROR";
    default:
      return "Unknown";
  }
}

}  // namespace

SidebarClientHandler::SidebarClientHandler()
    : DefaultClientHandler(/*use_alloy_style=*/true) {}

void SidebarClientHandler::OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                                                bool isLoading,
                                                bool canGoBack,
                                                bool canGoForward) {
  DefaultClientHandler::OnLoadingStateChange(browser, isLoading, canGoBack,
                                             canGoForward);
  if (!isLoading && on_loaded_) {
    on_loaded_(browser);
  }
}

bool SidebarClientHandler::OnConsoleMessage(CefRefPtr<CefBrowser> browser,
                                            cef_log_severity_t level,
                                            const CefString& message,
                                            const CefString& source,
                                            int line) {
  CEF_REQUIRE_UI_THREAD();
  fprintf(stderr, "PENNYLOOM-JS [%s]: %s (source: %s:%d)\n", LevelName(level),
          TextForLog(message.ToString()).c_str(),
          TextForLog(source.ToString()).c_str(), line);
  return false;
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
