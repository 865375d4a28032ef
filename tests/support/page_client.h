// A client for one browser on a real page, wired as the product's client
// handlers wire theirs: the message router hears the process messages,
// navigations and the close, and every request of the page passes
// OnBeforeResourceLoad. Tests derive from it and override what they watch.
#ifndef PENNYLOOM_TESTS_SUPPORT_PAGE_CLIENT_H_
#define PENNYLOOM_TESTS_SUPPORT_PAGE_CLIENT_H_

#include <string>

#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_request_context.h"
#include "include/wrapper/cef_message_router.h"

namespace test_support {

// Reference counting is left to the derived class (IMPLEMENT_REFCOUNTING).
class PageClient : public CefClient,
                   public CefLifeSpanHandler,
                   public CefLoadHandler,
                   public CefRequestHandler,
                   public CefResourceRequestHandler {
 public:
  PageClient();

  // CefClient:
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  // CefLifeSpanHandler: the first browser created is this client's browser;
  // closed() turns true when it closes.
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // CefLoadHandler: counts the loads of the main frame.
  void OnLoadEnd(CefRefPtr<CefBrowser> browser,
                 CefRefPtr<CefFrame> frame,
                 int httpStatusCode) override;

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
      bool& disable_default_handling) override {
    return this;
  }

  // Opens the browser in a window of its own on |url|, in |context| (the
  // global one for null), and waits until its main frame finished loading;
  // false if it was not created or never did.
  bool OpenAndWaitForLoadEnd(const std::string& url,
                             CefRefPtr<CefRequestContext> context = nullptr);
  // Opens it without waiting: false if it was not created.
  bool Open(const std::string& url,
            CefRefPtr<CefRequestContext> context = nullptr);
  // Runs |script| in the main frame.
  void RunScript(const std::string& script);
  // Closes the browser (forced) and waits for OnBeforeClose.
  void CloseAndWait();

  CefRefPtr<CefBrowser> browser() { return browser_; }
  CefRefPtr<CefMessageRouterBrowserSide> router() { return router_; }
  bool closed() const { return closed_; }
  int main_frame_load_ends() const { return main_frame_load_ends_; }

 private:
  // All on the UI thread.
  CefRefPtr<CefMessageRouterBrowserSide> router_;
  CefRefPtr<CefBrowser> browser_;
  bool closed_ = false;
  int main_frame_load_ends_ = 0;
};

}  // namespace test_support

#endif  // PENNYLOOM_TESTS_SUPPORT_PAGE_CLIENT_H_
