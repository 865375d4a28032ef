#ifndef PENNYLOOM_BROWSER_CLIENT_BASE_CLIENT_HANDLER_H_
#define PENNYLOOM_BROWSER_CLIENT_BASE_CLIENT_HANDLER_H_

#include "include/cef_client.h"
#include "include/wrapper/cef_message_router.h"
#include "include/wrapper/cef_resource_manager.h"
#include "pennyloom/browser/client/message_handler_set.h"

namespace client {

// Base of every client the browser process hands to the engine: one message
// router for its browsers, a resource manager for their requests, and the
// reports of tracked browsers to the root window manager.
class BaseClientHandler : public CefClient,
                          public CefFocusHandler,
                          public CefLifeSpanHandler,
                          public CefLoadHandler,
                          public CefRequestHandler,
                          public CefResourceRequestHandler {
 public:
  BaseClientHandler();

  // The client seen as a BaseClientHandler, or null for null and for a
  // client of another kind.
  static CefRefPtr<BaseClientHandler> GetForClient(CefRefPtr<CefClient> client);
  // The handler of |browser|'s client.
  static CefRefPtr<BaseClientHandler> GetForBrowser(
      CefRefPtr<CefBrowser> browser);

  // CefClient:
  CefRefPtr<CefFocusHandler> GetFocusHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  // CefFocusHandler:
  bool OnSetFocus(CefRefPtr<CefBrowser> browser, FocusSource source) override;

  // CefLifeSpanHandler:
  void OnBeforePopupAborted(CefRefPtr<CefBrowser> browser,
                            int popup_id) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // CefLoadHandler:
  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                            bool isLoading,
                            bool canGoBack,
                            bool canGoForward) override;

  // CefRequestHandler:
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                      CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request,
                      bool user_gesture,
                      bool is_redirect) override;
  CefRefPtr<CefResourceRequestHandler> GetResourceRequestHandler(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      bool is_navigation,
      bool is_download,
      const CefString& request_initiator,
      bool& disable_default_handling) override;
  bool OnRenderProcessUnresponsive(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefUnresponsiveProcessCallback> callback) override;
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                 TerminationStatus status,
                                 int error_code,
                                 const CefString& error_string) override;

  // CefResourceRequestHandler:
  cef_return_value_t OnBeforeResourceLoad(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      CefRefPtr<CefCallback> callback) override;
  CefRefPtr<CefResourceHandler> GetResourceHandler(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request) override;
  CefRefPtr<CefResponseFilter> GetResourceResponseFilter(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      CefRefPtr<CefResponse> response) override;

  // Whether a browser opened on |startup_url| loads it again after its
  // renderer ended while showing |current_url|: not when there is no start
  // address (or it is "chrome://crash"), when no page had loaded, or when
  // the page that ended is the start page (compared without letter case),
  // which could end the same way again.
  static bool ReloadsStartUrlAfterRendererEnd(const std::string& startup_url,
                                              const std::string& current_url);

  // Whether a request for one of the product's own pages is refused: web
  // pages may neither frame, open nor load "pennyloom" addresses; only the
  // browser itself and the product's pages do. The expedition overlay, which
  // the browser injects into web pages as a sub-frame, is the exception.
  static bool IsRefusedProductPageRequest(const std::string& url,
                                          const std::string& initiator,
                                          cef_resource_type_t resource_type);

  // A handler that cancels |request| when IsRefusedProductPageRequest says
  // so, else null; IO thread. Every client's resource path asks it first.
  static CefRefPtr<CefResourceRequestHandler> RefusingHandlerFor(
      CefRefPtr<CefRequest> request,
      const CefString& request_initiator);

  // Whether a navigation to |url| in a frame of a browser whose main frame
  // shows |shown_url| is refused: only the browser itself (typed addresses,
  // history) and the product's own pages may bring up a "pennyloom" page;
  // a web page can't navigate itself, a frame or a popup it opened there.
  // The expedition overlay sub-frame is the exception.
  static bool IsRefusedProductNavigation(const std::string& url,
                                         const std::string& shown_url,
                                         cef_transition_type_t transition,
                                         bool is_main_frame);

  // Whether a page showing |opener_url| may not open |target_url| in a new
  // tab, window or popup: web pages can't open "pennyloom" pages.
  static bool IsRefusedPopupTarget(const std::string& target_url,
                                   const std::string& opener_url);

  // Whether a popup is left to the engine's default handling (a document
  // picture-in-picture); clears |client| when it is.
  static bool UseEngineDefaultPopup(
      CefLifeSpanHandler::WindowOpenDisposition target_disposition,
      CefRefPtr<CefClient>& client);

  // Identifies the concrete class: the address of its static kTypeKey.
  virtual const void* GetTypeKey() const = 0;

  // Whether this handler's browsers keep the application alive. Set before
  // the first browser is created.
  void set_track_as_other_browser(bool val) { track_as_other_browser_ = val; }

  // Stores a page served from memory; any thread (applied on the IO thread).
  void SetStringResource(const std::string& page, const std::string& data);

  // The reaction to an unresponsive renderer.
  enum class HangAction {
    kDefault = 0,
    kWait,
    kTerminate,
  };
  // UI thread.
  void SetHangAction(HangAction action);
  HangAction GetHangAction() const;

  // Whether a browser may take focus now; UI thread. With "no-activate" it
  // may not until the first load has finished.
  bool ShouldRequestFocus();

 protected:
  ~BaseClientHandler() override;

  // The router of this handler's browsers; null before the first browser
  // and after the last.
  CefRefPtr<CefMessageRouterBrowserSide> message_router() const {
    return message_router_;
  }

 private:
  bool track_as_other_browser_ = true;
  int browser_count_ = 0;

  CefRefPtr<CefMessageRouterBrowserSide> message_router_;
  MessageHandlerSet message_handler_set_;

  scoped_refptr<CefResourceManager> resource_manager_;
  // Touched on the IO thread only.
  StringResourceMap string_resource_map_;

  HangAction hang_action_ = HangAction::kDefault;
  bool initial_navigation_ = true;

  BaseClientHandler(const BaseClientHandler&) = delete;
  BaseClientHandler& operator=(const BaseClientHandler&) = delete;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_BASE_CLIENT_HANDLER_H_
