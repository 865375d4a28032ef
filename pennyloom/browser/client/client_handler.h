#ifndef PENNYLOOM_BROWSER_CLIENT_CLIENT_HANDLER_H_
#define PENNYLOOM_BROWSER_CLIENT_CLIENT_HANDLER_H_

#include <set>
#include <string>
#include <vector>

#include "include/cef_client.h"
#include "include/cef_drag_handler.h"
#include "include/cef_find_handler.h"
#include "include/cef_keyboard_handler.h"
#include "include/cef_menu_model.h"
#include "pennyloom/browser/client/base_client_handler.h"
#include "pennyloom/browser/client/client_command_handler.h"
#include "pennyloom/browser/client/client_context_menu_handler.h"
#include "pennyloom/browser/client/client_display_handler.h"
#include "pennyloom/browser/client/client_download_handler.h"
#include "pennyloom/browser/client/client_life_span_handler.h"
#include "pennyloom/browser/client/client_permission_handler.h"
#include "pennyloom/browser/client/client_request_handler.h"

namespace client {

// The client of a root window's own browser. Turns popups and new-tab
// requests into root windows and reports the browser's life cycle and
// display state to its owner, always on the main thread. Its browsers are
// not tracked: the root window keeps the application alive instead.
//
// The Chrome-command, context-menu, display, download, permission, life-span
// and request events are answered by small objects of their own, which this
// handler owns; it keeps the state and the delegate they share, and the steps
// of the callbacks that every client takes (message router, browser count),
// which its subclasses extend.
class ClientHandler : public BaseClientHandler,
                      public CefDragHandler,
                      public CefKeyboardHandler {
 public:
  // The owner's interface; every call arrives on the main thread.
  class Delegate {
   public:
    virtual bool UseViews() const = 0;
    virtual bool UseAlloyStyle() const = 0;

    virtual void OnBrowserCreated(CefRefPtr<CefBrowser> browser) = 0;
    // The engine asks to close the browser.
    virtual void OnBrowserClosing(CefRefPtr<CefBrowser> browser) = 0;
    // The browser has closed; the owner detaches itself here.
    virtual void OnBrowserClosed(CefRefPtr<CefBrowser> browser) = 0;

    virtual void OnSetAddress(const std::string& url) = 0;
    virtual void OnSetTitle(const std::string& title) = 0;
    virtual void OnSetFavicon(CefRefPtr<CefImage> image) {}
    virtual void OnSetFullscreen(bool fullscreen) = 0;
    virtual void OnAutoResize(const CefSize& new_size) = 0;
    virtual void OnContentsBounds(const CefRect& new_bounds) = 0;
    virtual void OnSetLoadingState(bool isLoading,
                                   bool canGoBack,
                                   bool canGoForward) = 0;
    virtual void OnSetDraggableRegions(
        const std::vector<CefDraggableRegion>& regions) = 0;

    // The browser is about to take focus; true cancels it.
    virtual bool OnSetFocus(cef_focus_source_t source) { return false; }
    // Where the browser's find results go (the window's find bar); UI
    // thread.
    virtual CefRefPtr<CefFindHandler> GetFindHandler() { return nullptr; }
    virtual void OnTakeFocus(bool next) {}

    // The last step of building the context menu.
    virtual void OnBeforeContextMenu(CefRefPtr<CefMenuModel> model) {}

    virtual bool GetRootWindowScreenRect(CefRect& rect) { return false; }

   protected:
    virtual ~Delegate() = default;
  };

  ClientHandler(Delegate* delegate,
                bool is_osr,
                bool with_controls,
                const std::string& startup_url);

  // Drops every later notification; main thread. The owner calls it from
  // its OnBrowserClosed.
  void DetachDelegate();

  Delegate* delegate() const { return delegate_; }
  std::string startup_url() const { return startup_url_; }

  void set_download_favicon_images(bool allow) {
    download_favicon_images_ = allow;
  }

  // The settings and modes its handler families read. The context menu
  // switches the modes; each applies to every browser of this handler from
  // its next event on.
  bool use_views() const { return use_views_; }
  bool use_alloy_style() const { return use_alloy_style_; }
  bool is_osr() const { return is_osr_; }
  bool with_controls() const { return with_controls_; }
  bool filter_chrome_commands() const { return filter_chrome_commands_; }
  bool download_favicon_images() const { return download_favicon_images_; }
  bool mouse_cursor_change_disabled() const {
    return mouse_cursor_change_disabled_;
  }
  bool media_handling_disabled() const { return media_handling_disabled_; }
  bool offline() const { return offline_; }
  void set_mouse_cursor_change_disabled(bool disabled) {
    mouse_cursor_change_disabled_ = disabled;
  }
  void set_media_handling_disabled(bool disabled) {
    media_handling_disabled_ = disabled;
  }
  void set_offline(bool offline) { offline_ = offline; }

  // Emulates the network as offline (or back online) through DevTools.
  void SetOfflineState(CefRefPtr<CefBrowser> browser, bool offline);

  // Whether a cursor change is suppressed (true) or left to the engine. The
  // windowless handler adds its own step.
  virtual bool OnCursorChange(CefRefPtr<CefBrowser> browser,
                              CefCursorHandle cursor,
                              cef_cursor_type_t type,
                              const CefCursorInfo& custom_cursor_info);

  // Notifications to the delegate, raised by this handler and its handler
  // families. On another thread they re-post themselves to the main thread.
  void NotifyAddress(const CefString& url);
  void NotifyTitle(const CefString& title);
  void NotifyFavicon(CefRefPtr<CefImage> image);
  void NotifyFullscreen(bool fullscreen);
  void NotifyAutoResize(const CefSize& new_size);
  void NotifyContentsBounds(const CefRect& new_bounds);
  void NotifyBrowserClosing(CefRefPtr<CefBrowser> browser);

  // CefClient:
  CefRefPtr<CefCommandHandler> GetCommandHandler() override {
    return command_handler_;
  }
  CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override {
    return context_menu_handler_;
  }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override {
    return display_handler_;
  }
  CefRefPtr<CefDownloadHandler> GetDownloadHandler() override {
    return download_handler_;
  }
  CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }
  CefRefPtr<CefFindHandler> GetFindHandler() override;
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override {
    return life_span_handler_;
  }
  CefRefPtr<CefPermissionHandler> GetPermissionHandler() override {
    return permission_handler_;
  }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override {
    return request_handler_;
  }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  // CefDragHandler:
  bool OnDragEnter(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefDragData> dragData,
                   CefDragHandler::DragOperationsMask mask) override;
  void OnDraggableRegionsChanged(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      const std::vector<CefDraggableRegion>& regions) override;

  // CefFocusHandler:
  void OnTakeFocus(CefRefPtr<CefBrowser> browser, bool next) override;
  bool OnSetFocus(CefRefPtr<CefBrowser> browser, FocusSource source) override;

  // CefKeyboardHandler:
  bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser,
                     const CefKeyEvent& event,
                     CefEventHandle os_event,
                     bool* is_keyboard_shortcut) override;

  // CefLifeSpanHandler (through its life-span handler):
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // CefLoadHandler:
  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                            bool isLoading,
                            bool canGoBack,
                            bool canGoForward) override;

  // CefRequestHandler (through its request handler):
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                 TerminationStatus status,
                                 int error_code,
                                 const CefString& error_string) override;

  // Whether the page on screen came over a secure connection.
  bool HasSSLInformation(CefRefPtr<CefBrowser> browser);
  // Opens the SSL information page in a new root window.
  void ShowSSLInformation(CefRefPtr<CefBrowser> browser);

 protected:
  ~ClientHandler() override;

 private:
  void NotifyBrowserCreated(CefRefPtr<CefBrowser> browser);
  void NotifyBrowserClosed(CefRefPtr<CefBrowser> browser);
  void NotifyLoadingState(bool isLoading, bool canGoBack, bool canGoForward);
  void NotifyDraggableRegions(const std::vector<CefDraggableRegion>& regions);
  void NotifyTakeFocus(bool next);

  const bool use_views_;
  const bool use_alloy_style_;
  const bool is_osr_;
  const bool with_controls_;
  const std::string startup_url_;

  bool mouse_cursor_change_disabled_;
  bool media_handling_disabled_ = true;
  bool offline_;
  bool filter_chrome_commands_;
  bool download_favicon_images_ = false;

  Delegate* delegate_;

  // Created with this handler and released with it. They hold at most a
  // plain pointer back, so none keeps the handler alive.
  const CefRefPtr<ClientCommandHandler> command_handler_;
  const CefRefPtr<ClientContextMenuHandler> context_menu_handler_;
  const CefRefPtr<ClientDisplayHandler> display_handler_;
  const CefRefPtr<ClientDownloadHandler> download_handler_;
  const CefRefPtr<ClientPermissionHandler> permission_handler_;
  const CefRefPtr<ClientLifeSpanHandler> life_span_handler_;
  const CefRefPtr<ClientRequestHandler> request_handler_;

  ClientHandler(const ClientHandler&) = delete;
  ClientHandler& operator=(const ClientHandler&) = delete;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_CLIENT_HANDLER_H_
