#ifndef PENNYLOOM_BROWSER_SIDEBAR_PENNYLOOM_SIDEBAR_CLIENT_HANDLER_H_
#define PENNYLOOM_BROWSER_SIDEBAR_PENNYLOOM_SIDEBAR_CLIENT_HANDLER_H_

#include <functional>

#include "include/cef_display_handler.h"
#include "include/cef_keyboard_handler.h"
#include "pennyloom/browser/client/own_page_client_handler.h"

namespace client {

// The client of each product page that is neither a tab nor the tab strip
// (sidebars, omnibar, dropdown, modals): one new instance per browser, in the
// Alloy style, writing the page's console messages to standard error.
class SidebarClientHandler : public OwnPageClientHandler,
                             public CefDisplayHandler,
                             public CefKeyboardHandler {
 public:
  SidebarClientHandler();

  // Runs |on_loaded| with the browser whenever a browser of this client
  // stops loading with its page shown (not when the end of its renderer
  // cut the load short); UI thread.
  void set_on_loaded(std::function<void(CefRefPtr<CefBrowser>)> on_loaded) {
    on_loaded_ = std::move(on_loaded);
  }

  // Offers every key to |on_pre_key| before the page sees it; a true
  // answer keeps it from the page. UI thread; an empty function stops it.
  void set_on_pre_key(std::function<bool(const CefKeyEvent&)> on_pre_key) {
    on_pre_key_ = std::move(on_pre_key);
  }

  // CefClient:
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }

  // CefKeyboardHandler:
  bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser,
                     const CefKeyEvent& event,
                     CefEventHandle os_event,
                     bool* is_keyboard_shortcut) override;

  // CefLoadHandler:
  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                            bool isLoading,
                            bool canGoBack,
                            bool canGoForward) override;

  // CefDisplayHandler:
  bool OnConsoleMessage(CefRefPtr<CefBrowser> browser,
                        cef_log_severity_t level,
                        const CefString& message,
                        const CefString& source,
                        int line) override;

  const void* GetTypeKey() const override { return &kTypeKey; }

 private:
  static constexpr int kTypeKey = 0;

  std::function<void(CefRefPtr<CefBrowser>)> on_loaded_;
  std::function<bool(const CefKeyEvent&)> on_pre_key_;

  IMPLEMENT_REFCOUNTING(SidebarClientHandler);
  DISALLOW_COPY_AND_ASSIGN(SidebarClientHandler);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_SIDEBAR_PENNYLOOM_SIDEBAR_CLIENT_HANDLER_H_
