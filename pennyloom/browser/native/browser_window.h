#ifndef PENNYLOOM_BROWSER_NATIVE_BROWSER_WINDOW_H_
#define PENNYLOOM_BROWSER_NATIVE_BROWSER_WINDOW_H_

#include <memory>
#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_request_context.h"
#include "pennyloom/browser/client/client_handler.h"

namespace client {

// Holds the one browser of a native root window and the client handler that
// serves it, and passes the handler's notifications on to the root window.
// Main thread only.
class BrowserWindow : public ClientHandler::Delegate {
 public:
  // What the browser window tells its owner, the root window.
  class Delegate {
   public:
    virtual bool UseAlloyStyle() const = 0;
    virtual void OnBrowserCreated(CefRefPtr<CefBrowser> browser) = 0;
    virtual void OnBrowserWindowClosing() {}
    // The owner may destroy the browser window inside this call.
    virtual void OnBrowserWindowDestroyed() = 0;
    virtual void OnSetAddress(const std::string& url) = 0;
    virtual void OnSetTitle(const std::string& title) = 0;
    virtual void OnSetFullscreen(bool fullscreen) = 0;
    virtual void OnAutoResize(const CefSize& new_size) = 0;
    virtual void OnContentsBounds(const CefRect& new_bounds) = 0;
    virtual void OnSetLoadingState(bool isLoading,
                                   bool canGoBack,
                                   bool canGoForward) = 0;
    virtual void OnSetDraggableRegions(
        const std::vector<CefDraggableRegion>& regions) = 0;
    virtual bool GetRootWindowScreenRect(CefRect& rect) { return false; }

   protected:
    virtual ~Delegate() = default;
  };

  BrowserWindow(const BrowserWindow&) = delete;
  BrowserWindow& operator=(const BrowserWindow&) = delete;

  // Creates the browser in |parent_handle| at |rect| (parent coordinates).
  virtual void CreateBrowser(cef_window_handle_t parent_handle,
                             const CefRect& rect,
                             const CefBrowserSettings& settings,
                             CefRefPtr<CefDictionaryValue> extra_info,
                             CefRefPtr<CefRequestContext> request_context) = 0;

  // Fills the window info and client of a popup the engine is about to
  // create under |temp_handle|.
  virtual void GetPopupConfig(cef_window_handle_t temp_handle,
                              CefWindowInfo& window_info,
                              CefRefPtr<CefClient>& client,
                              CefBrowserSettings& settings) = 0;

  // Moves the popup browser into its own window's view.
  virtual void ShowPopup(cef_window_handle_t parent_handle,
                         int x,
                         int y,
                         size_t width,
                         size_t height) = 0;

  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void SetBounds(int x, int y, size_t width, size_t height) = 0;
  virtual void SetFocus(bool focus) = 0;
  virtual void SetDeviceScaleFactor(float device_scale_factor) {}
  virtual float GetDeviceScaleFactor() const { return 1.0f; }
  virtual cef_window_handle_t GetWindowHandle() const = 0;

  CefRefPtr<CefBrowser> GetBrowser() const;
  bool IsClosing() const;

  // ClientHandler::Delegate:
  bool UseViews() const override { return false; }
  bool UseAlloyStyle() const override;
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserClosing(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserClosed(CefRefPtr<CefBrowser> browser) override;
  void OnSetAddress(const std::string& url) override;
  void OnSetTitle(const std::string& title) override;
  void OnSetFullscreen(bool fullscreen) override;
  void OnAutoResize(const CefSize& new_size) override;
  void OnContentsBounds(const CefRect& new_bounds) override;
  void OnSetLoadingState(bool isLoading,
                         bool canGoBack,
                         bool canGoForward) override;
  void OnSetDraggableRegions(
      const std::vector<CefDraggableRegion>& regions) override;
  bool GetRootWindowScreenRect(CefRect& rect) override;

  ~BrowserWindow() override;

 protected:
  explicit BrowserWindow(Delegate* delegate);

  Delegate* const delegate_;
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<ClientHandler> client_handler_;
  bool is_closing_ = false;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_NATIVE_BROWSER_WINDOW_H_
