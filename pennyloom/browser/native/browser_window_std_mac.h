/*
 * Declares the windowed variant of the browser window, whose browser draws in a real child view.
 * Callers use either CreateBrowser, or GetPopupConfig followed by ShowPopup when the engine
 * creates the browser itself.
 */
#ifndef PENNYLOOM_BROWSER_NATIVE_BROWSER_WINDOW_STD_MAC_H_
#define PENNYLOOM_BROWSER_NATIVE_BROWSER_WINDOW_STD_MAC_H_

#include "pennyloom/browser/native/browser_window.h"

namespace client {

// A windowed browser shown in a child view of a native root window.
class BrowserWindowStdMac : public BrowserWindow {
 public:
  // The delegate is kept as a plain pointer and must outlive this object. The startup URL is
  // stored in the client handler until CreateBrowser reads it.
  BrowserWindowStdMac(Delegate* delegate,
                      bool with_controls,
                      const std::string& startup_url);

  // BrowserWindow:
  void CreateBrowser(cef_window_handle_t parent_handle,
                     const CefRect& rect,
                     const CefBrowserSettings& settings,
                     CefRefPtr<CefDictionaryValue> extra_info,
                     CefRefPtr<CefRequestContext> request_context) override;
  void GetPopupConfig(cef_window_handle_t temp_handle,
                      CefWindowInfo& window_info,
                      CefRefPtr<CefClient>& client,
                      CefBrowserSettings& settings) override;
  // Call it only once the browser has been created, because the view to move belongs to it.
  void ShowPopup(cef_window_handle_t parent_handle,
                 int x,
                 int y,
                 size_t width,
                 size_t height) override;
  void Show() override;
  void Hide() override;
  void SetBounds(int x, int y, size_t width, size_t height) override;
  void SetFocus(bool focus) override;
  cef_window_handle_t GetWindowHandle() const override;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_NATIVE_BROWSER_WINDOW_STD_MAC_H_
